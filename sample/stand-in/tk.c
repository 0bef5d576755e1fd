// Entry point of the stand-in executable: it does nothing at all.
void __stdcall start(void) { }
