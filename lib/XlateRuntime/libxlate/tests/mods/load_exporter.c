/* Exports a function another mod imports, and sends an event another mod
   listens to. */
extern void ping(void);

int twice(int x) {
    return x * 2;
}

void send_ping(void) {
    ping();
}
