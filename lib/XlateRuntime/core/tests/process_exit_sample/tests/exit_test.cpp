// Tests may end their child processes as they like.
std::exit(0);
