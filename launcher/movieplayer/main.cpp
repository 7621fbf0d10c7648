// The intro movie player the launcher starts by default: the game ships no movies,
// so it takes the movie's file name, plays nothing and ends at once with status 0.
int main(int, char**) {
    return 0;
}
