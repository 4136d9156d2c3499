// Preloaded under the leak checker: keeps shared libraries loaded to the end,
// so that leaks inside them are reported with their module's name and can be
// matched by suppressions. Mesa unloads its driver before the check runs.
extern "C" int dlclose(void*) { return 0; }
