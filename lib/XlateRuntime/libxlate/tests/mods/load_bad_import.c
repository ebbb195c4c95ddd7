/* Imports a name the program does not export. */
extern int no_such_export(int x);

int call_missing(int x) {
    return no_such_export(x) + 1;
}
