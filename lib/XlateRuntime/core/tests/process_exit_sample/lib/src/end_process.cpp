// The one exit path may end the process.
std::quick_exit(status);
