// The one source of the programs that stand for each layer's link line (pelmora_<layer>_link, made
// by cmake/Pelmora.cmake): they are never built; LayeringTest reads how CMake resolves what they link.
int main() { return 0; }
