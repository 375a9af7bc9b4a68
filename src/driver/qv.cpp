// Entry point of the qorvel program.
int main(int, char**) { return 0; }
