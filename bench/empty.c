/* The empty program: what a process start and end cost, run the same way as the product. */
int main(void) { return 0; }
