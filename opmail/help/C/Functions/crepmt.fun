Help: Reply to a Message

The Destination holds the sender's address and the Subject begins with
"Re:". Write the answer and choose Deliver > Send. File > Text... inserts
a text file; Image... and Capture attach a picture, as for a new message.

What to do next: write your answer and choose Deliver > Send.
