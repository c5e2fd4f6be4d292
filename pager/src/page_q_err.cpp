// The queue's error word. The security library keeps a word of this name
// for its own semaphore: a program that links that library shares it.
int page_q_err = 0;
