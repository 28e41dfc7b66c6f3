#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr, "tarvo-db: not built yet\n");
    return 1;
}
