// Ends the check refuses (lines 2 to 5) and spellings it leaves alone.
std::exit(1);
std::quick_exit(EXIT_FAILURE);
exit(2);
::quick_exit(3);
kestrel::quick_exit(BRX_MAIN_SOURCE "/main", __LINE__, "exit_error", 1);
xlate::end_process(EXIT_FAILURE);
request_exit(1);
state.exit(1);
// std::exit(1) in a comment
void quick_exit(const char* file, int line, const char* function, int status) {
