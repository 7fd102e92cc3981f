// Builds the tests' shared precompiled header; never run.
int main()
{
    return 0;
}
