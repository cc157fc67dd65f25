#include "argon2_check.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace hrzsrv {
namespace {

// Far above what the store's hashes ask (64 MiB, 2 passes, 1 lane); a stored string beyond
// these is damaged or hostile and is not worth a gigabyte or an hour.
constexpr std::uint32_t kMaxMemoryKiB = 1u << 20;
constexpr std::uint32_t kMaxPasses = 1024;
constexpr std::uint32_t kMaxLanes = 16;
constexpr std::size_t kMaxFieldBytes = 64;
constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kMinHashBytes = 16;

// The region one thread's checks work in; unmapped when the thread ends.
struct KeptMemory {
  std::uint8_t* base = nullptr;
  std::size_t size = 0;

  void Release() {
    if (base != nullptr) munmap(base, size);
    base = nullptr;
    size = 0;
  }
  ~KeptMemory() { Release(); }
};

thread_local KeptMemory t_kept;

// libargon2 wipes the region before it hands it back, so a kept region holds nothing of the
// last password.
int TakeKeptMemory(std::uint8_t** memory, std::size_t bytes) {
  if (t_kept.size != bytes) {
    t_kept.Release();
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
    // Fewer page-table walks for the hash's random reads; refused advice costs only speed.
    madvise(mapped, bytes, MADV_HUGEPAGE);
    t_kept.base = static_cast<std::uint8_t*>(mapped);
    t_kept.size = bytes;
  }
  *memory = t_kept.base;
  return ARGON2_OK;
}

void KeepMemory(std::uint8_t*, std::size_t) {}

// Reads what follows key up to the next separator; the rest of text stays in text.
bool TakeNumber(std::string_view* text, std::string_view key, std::uint32_t max,
                std::uint32_t* value) {
  if (text->substr(0, key.size()) != key) return false;
  text->remove_prefix(key.size());
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, *value);
  if (error != std::errc() || stop == text->data() || *value == 0 || *value > max) return false;
  text->remove_prefix(static_cast<std::size_t>(stop - text->data()));
  return true;
}

// Decodes a whole unpadded base64 field of at least min bytes into out.
bool TakeBase64(std::string_view field, std::size_t min, std::uint8_t (&out)[kMaxFieldBytes],
                std::size_t* length) {
  const char* end = nullptr;
  return sodium_base642bin(out, sizeof out, field.data(), field.size(), nullptr, length, &end,
                           sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
         end == field.data() + field.size() && *length >= min;
}

struct Argon2Params {
  std::uint32_t memoryKiB = 0, passes = 0, lanes = 0;
  std::uint8_t salt[kMaxFieldBytes] = {};
  std::uint8_t hash[kMaxFieldBytes] = {};
  std::size_t saltBytes = 0, hashBytes = 0;
};

bool Parse(std::string_view text, Argon2Params* p) {
  constexpr std::string_view kHead = "$argon2id$v=19$";
  if (text.substr(0, kHead.size()) != kHead) return false;
  text.remove_prefix(kHead.size());
  if (!TakeNumber(&text, "m=", kMaxMemoryKiB, &p->memoryKiB) ||
      !TakeNumber(&text, ",t=", kMaxPasses, &p->passes) ||
      !TakeNumber(&text, ",p=", kMaxLanes, &p->lanes) || text.substr(0, 1) != "$") {
    return false;
  }
  text.remove_prefix(1);
  const std::size_t split = text.find('$');
  return split != std::string_view::npos &&
         TakeBase64(text.substr(0, split), kMinSaltBytes, p->salt, &p->saltBytes) &&
         TakeBase64(text.substr(split + 1), kMinHashBytes, p->hash, &p->hashBytes);
}

}  // namespace

bool CheckArgon2id(const std::string& encoded, const std::string& plain) {
  Argon2Params params;
  if (!Parse(encoded, &params)) return false;
  std::uint8_t computed[kMaxFieldBytes];
  argon2_context context{};
  context.out = computed;
  context.outlen = static_cast<std::uint32_t>(params.hashBytes);
  // Read only: the flags below do not ask the library to wipe the password.
  context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(plain.data()));
  context.pwdlen = static_cast<std::uint32_t>(plain.size());
  context.salt = params.salt;
  context.saltlen = static_cast<std::uint32_t>(params.saltBytes);
  context.t_cost = params.passes;
  context.m_cost = params.memoryKiB;
  context.lanes = params.lanes;
  context.threads = 1;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = TakeKeptMemory;
  context.free_cbk = KeepMemory;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const bool matches = argon2_ctx(&context, Argon2_id) == ARGON2_OK &&
                       sodium_memcmp(computed, params.hash, params.hashBytes) == 0;
  sodium_memzero(computed, sizeof computed);
  return matches;
}

void ReleaseArgon2CheckMemory() {
  t_kept.Release();
}

}  // namespace hrzsrv
