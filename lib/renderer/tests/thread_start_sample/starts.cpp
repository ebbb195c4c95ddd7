// Thread starts the check refuses (lines 2 to 4) and spellings it leaves alone.
std::thread worker([] {});
auto t = std::thread([] {});
std::jthread j{[] {}};
std::thread member;
void join(std::thread& thread);
std::vector<std::thread> threads;
std::thread started = platform::start_thread([] {});
void startAll(const std::function<std::thread(uint32_t)>& start);
unsigned n = std::thread::hardware_concurrency();
// std::thread([] {}) in a comment
