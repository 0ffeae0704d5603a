#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/PlainValue.h"
#include "rt/Turn.h"

namespace rt {

// Long C++ work of a call from a script (compress, parse, hash, encode) on
// what the call alone holds runs without the turn, so that the calls of the
// other threads go on meanwhile. The call makes what the work reads its own
// in the turn (a text argument is its own already; a buffer that another
// thread may change is copied), the work runs without the turn, and the turn
// is taken back, as deep, to hand the result over. The work reaches nothing
// else that another thread can, and what it makes no other thread reaches
// until it is handed over. Short work stays in the turn: letting go of it
// and taking it back would cost more than it spares.
inline constexpr std::size_t LONG_WORK = std::size_t(64) << 10;  // bytes

// Whether work over `bytes` bytes lets go of the turn.
inline bool longWork(std::size_t bytes) { return bytes >= LONG_WORK && Turn::heldHere(); }

// work() without the turn where it is long; its result is made before the
// turn is taken back.
template <class Work>
auto withoutTurn(std::size_t bytes, Work&& work) -> decltype(work()) {
  if (!longWork(bytes)) return work();
  TurnReleased released;
  return work();
}

namespace own_detail {
template <class A>
std::size_t textSize(const A& a) {
  if constexpr (std::is_same_v<A, std::string> || std::is_same_v<A, std::string_view>) return a.size();
  return 0;
}

template <auto F>
struct OnTexts;
template <class R, class... A, R (*F)(A...)>
struct OnTexts<F> {
  static_assert((PlainValue<std::remove_cvref_t<A>>::value && ... && true),
                "the work reads only what the call holds alone: texts and numbers");
  static R call(A... a) {
    return withoutTurn((textSize<std::remove_cvref_t<A>>(a) + ... + std::size_t(0)),
                       [&]() -> R { return F(std::forward<A>(a)...); });
  }
};
}  // namespace own_detail

// A function of texts and numbers as scripts call it (its registration
// binds this in its place): over long texts, it runs without the turn.
//   c.staticMethod("urlEncode", rt::onOwnTexts<&StringTools::urlEncode>);
template <auto F>
inline constexpr auto onOwnTexts = &own_detail::OnTexts<F>::call;

// Copies bytes [from, from + length) of a buffer that other threads may
// change into `to`, memory of the caller's own, a piece at a time in the
// turn, so that a large buffer holds the other threads up for no longer than
// a piece. Returns how many it copied: fewer where the buffer shrank
// meanwhile. The caller has checked the range in the turn.
std::size_t copyInPieces(const std::vector<std::uint8_t>& shared, std::size_t from, std::size_t length,
                         std::uint8_t* to);

// A copy of its own of bytes [from, from + length) of a buffer that other
// threads may change (a std::vector<std::uint8_t> or a std::string). Where
// it is long, its memory is made without the turn (a copy into fresh memory
// takes ten times as long as one into memory already touched) and filled in
// pieces; otherwise it is made at once.
template <class Out>
Out ownCopy(const std::vector<std::uint8_t>& shared, std::size_t from, std::size_t length) {
  if (!longWork(length)) {
    auto begin = shared.begin() + static_cast<std::ptrdiff_t>(from);
    return Out(begin, begin + static_cast<std::ptrdiff_t>(length));
  }
  Out out;
  {
    TurnReleased making;
    out.resize(length);
  }
  out.resize(copyInPieces(shared, from, length, reinterpret_cast<std::uint8_t*>(out.data())));
  return out;
}

// Bytes [from, from + length) of a buffer that other threads may change,
// for work without the turn: where the work is long, a copy of its own
// (ownCopy); otherwise the work runs where the buffer is safe to read as it
// stands (in the turn, or where no other thread can reach it), and the
// buffer is lent.
class OwnBytes {
 public:
  explicit OwnBytes(const std::vector<std::uint8_t>& shared) : OwnBytes(shared, 0, shared.size()) {}
  OwnBytes(const std::vector<std::uint8_t>& shared, std::size_t from, std::size_t length);
  OwnBytes(OwnBytes&&) = default;
  OwnBytes& operator=(OwnBytes&&) = default;

  std::span<const std::uint8_t> bytes() const { return view_; }
  bool copied() const { return copied_; }

 private:
  std::vector<std::uint8_t> copy_;
  std::span<const std::uint8_t> view_;
  bool copied_ = false;
};

// work(bytes) over bytes made the call's own, without the turn where they
// were copied; the copy goes before the turn is taken back.
template <class Work>
auto withoutTurn(OwnBytes input, Work&& work) -> decltype(work(input.bytes())) {
  if (!input.copied()) return work(input.bytes());
  TurnReleased released;
  OwnBytes mine = std::move(input);
  return work(mine.bytes());
}

// Lets go of a large value that a call holds alone (a buffer its result
// replaced) without the turn: freeing it can take as long as a copy.
template <class T>
void dropWithoutTurn(T&& gone, std::size_t bytes) {
  if (!longWork(bytes)) return;
  TurnReleased released;
  std::remove_reference_t<T> dropped = std::move(gone);
}

}  // namespace rt
