Help: Compose a Message

Give the recipients in Destination (and Cc), separated by blanks, a
Subject and the text. File > Text... inserts a text file; File > Image...
attaches a GIF picture; Capture attaches a picture of the screen: click a
window with button 1, or draw an area inside it with button 2 (press button
2 again on an edge, a corner or the middle to change it) and end with
button 1; button 3 cancels. Deliver > Send mails it. A send that fails
keeps what you wrote.

What to do next: fill in Destination and Subject, write the text, then
choose Deliver > Send.
