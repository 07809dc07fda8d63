// A program that is only read, never run: it carries a version resource
// without translation value.
int main()
{
    return 0;
}
