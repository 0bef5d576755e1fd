#include <windows.h>
#include <ShlObj.h>
#include <string>
