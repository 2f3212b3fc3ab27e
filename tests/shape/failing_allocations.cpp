// An allocator that fails when asked to, for the tests of how the programs
// meet an allocation failure. Loaded with LD_PRELOAD, it counts the
// allocations made from the time the libraries have started (what the C and
// C++ runtimes set up before that is theirs, not the program's):
//   FAIL_ALLOCATION=N    the Nth allocation fails, the others succeed;
//   FAIL_ALLOCATION=N+   the Nth and every later one fail;
//   ALLOCATION_COUNT=F   at exit, the number of allocations is written to F.
// A failed allocation returns null with errno ENOMEM, as malloc does when
// memory runs out.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// glibc's own allocator, which every function here hands on to.
extern "C" {
void* __libc_malloc(std::size_t size);                     // NOLINT
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT
void* __libc_realloc(void* block, std::size_t size);       // NOLINT
void* __libc_memalign(std::size_t alignment,               // NOLINT
                      std::size_t size);
}

namespace {

bool counting = false;
unsigned long long made = 0;
unsigned long long failFrom = 0;  // 0: none fails
bool failOnlyOne = true;

// Whether the allocation about to be made is to fail; counts it.
bool failsNow() {
  if (!counting) {
    return false;
  }
  ++made;
  const bool fails =
      failFrom != 0 && (failOnlyOne ? made == failFrom : made >= failFrom);
  if (fails) {
    errno = ENOMEM;
  }
  return fails;
}

// Reads the settings; runs once the libraries it is loaded with are set up.
__attribute__((constructor)) void start() {
  const char* const setting = std::getenv("FAIL_ALLOCATION");
  if (setting != nullptr) {
    const char* const end = setting + std::strlen(setting);
    const auto parsed = std::from_chars(setting, end, failFrom);
    failOnlyOne = parsed.ptr == end || *parsed.ptr != '+';
  }
  counting = true;
}

__attribute__((destructor)) void writeCount() {
  const char* const path = std::getenv("ALLOCATION_COUNT");
  if (path == nullptr) {
    return;
  }
  std::array<char, 24> digits{};
  char* const end =
      std::to_chars(digits.data(), digits.data() + digits.size() - 1, made).ptr;
  *end = '\n';
  const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file >= 0) {
    const auto length = static_cast<std::size_t>(end + 1 - digits.data());
    if (::write(file, digits.data(), length) < 0) {
      ::_exit(70);  // the test would read a wrong count
    }
    ::close(file);
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {  // NOLINT
  return failsNow() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {  // NOLINT
  return failsNow() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {  // NOLINT
  return failsNow() ? nullptr : __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {  // NOLINT
  return failsNow() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {  // NOLINT
  return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment,  // NOLINT
                   std::size_t size) {
  void* const got = memalign(alignment, size);
  if (got == nullptr) {
    return ENOMEM;
  }
  *block = got;
  return 0;
}

}  // extern "C"
