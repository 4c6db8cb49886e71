// The program that carries the test programs' precompiled header.
int main() { return 0; }
