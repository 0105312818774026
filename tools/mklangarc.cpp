#include <cstdio>
int main(int, char** argv){ FILE* f=fopen(argv[2],"wb"); fputs("x",f); fclose(f); }
