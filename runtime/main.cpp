// Entry point of the demo player.
int main() {
    return 0;
}
