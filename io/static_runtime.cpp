// static_runtime.cpp - linked into the programs that carry their own C++ runtime.
#include <cstdlib>
#include <exception>

// The runtime's own handler for an exception that leaves main prints the exception's type
// first, and for that it links a demangler: 37 KB of code and 3 KB of tables that the
// loader relocates at every start. Such an exception (a fault, or memory run out outside
// the run's own checks) still ends the program by SIGABRT, only without that line.
// Defined here, the runtime's definition is never linked; the shared runtime keeps its own.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}
