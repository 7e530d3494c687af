// Compiled only so that its target precompiles the shared headers (cmake/TqPrecompiled.cmake).
int main() { return 0; }
