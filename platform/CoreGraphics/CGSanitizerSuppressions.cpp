// Built only in the sanitizer configuration. fontconfig keeps its configuration, font patterns and
// charsets for the life of the process and never frees them; LeakSanitizer would report them at exit
// of every program that draws text through the stand-in.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
