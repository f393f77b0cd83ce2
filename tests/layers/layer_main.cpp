// The entry point of the layer link checks: the check is that the whole layer links against the
// layers below it, so nothing runs.
int main() { return 0; }
