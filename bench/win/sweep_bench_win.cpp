// The sweep benchmark built for Windows, so it runs under Wine with the
// same allocation the pass uses.
#include "../sweep_bench.cpp"
