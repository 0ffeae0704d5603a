#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "editor/TextBlock.h"

namespace editor {

// The runs of a text in text order, kept in blocks of a few thousand: growing
// never copies them all (nor holds two copies at once), and an edit that adds
// or removes runs in the middle of ten million moves only the runs of one
// block and the blocks' starts.
class TextRuns {
 public:
  template <class Store, class Run>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TextRun;
    using difference_type = std::ptrdiff_t;
    using pointer = Run*;
    using reference = Run&;
    Iterator(Store* store, std::size_t i) : store_(store), i_(i) {}
    Run& operator*() const { return (*store_)[i_]; }
    Run* operator->() const { return &(*store_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    Store* store_;
    std::size_t i_;
  };
  using iterator = Iterator<TextRuns, TextRun>;
  using const_iterator = Iterator<const TextRuns, const TextRun>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TextRun& operator[](std::size_t i) {
    const std::size_t b = locate(i);
    return blocks_[b][i - starts_[b]];
  }
  const TextRun& operator[](std::size_t i) const {
    const std::size_t b = locate(i);
    return blocks_[b][i - starts_[b]];
  }
  TextRun& back() { return (*this)[size_ - 1]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  TextRun& emplace_back() {
    if (blocks_.empty() || blocks_.back().size() >= BLOCK) {
      blocks_.emplace_back().reserve(BLOCK);
      starts_.push_back(size_);
    }
    ++size_;
    return blocks_.back().emplace_back();
  }

  // Keeps the first n runs.
  void truncate(std::size_t n) {
    if (n >= size_) return;
    if (n == 0) {
      clear();
      return;
    }
    const std::size_t b = locate(n - 1);
    blocks_.resize(b + 1);
    starts_.resize(b + 1);
    blocks_[b].resize(n - starts_[b]);
    size_ = n;
    last_ = 0;
  }

  void clear() {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
    last_ = 0;
  }

  // Removes the runs [from, to).
  void erase(std::size_t from, std::size_t to) {
    to = std::min(to, size_);
    while (from < to) {
      const std::size_t b = locate(from);
      std::vector<TextRun>& block = blocks_[b];
      const std::size_t at = from - starts_[b];
      const std::size_t n = std::min(to - from, block.size() - at);
      block.erase(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(at + n));
      to -= n;
      size_ -= n;
      if (block.empty()) {
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
        starts_.erase(starts_.begin() + std::ptrdiff_t(b));
        for (std::size_t i = b; i < starts_.size(); ++i) starts_[i] -= n;
      } else {
        for (std::size_t i = b + 1; i < starts_.size(); ++i) starts_[i] -= n;
      }
      last_ = 0;
    }
  }

  // Puts the runs before the run at `at` (at the end for size()).
  void insert(std::size_t at, const std::vector<TextRun>& runs) {
    if (runs.empty()) return;
    if (blocks_.empty()) {
      blocks_.emplace_back();
      starts_.push_back(0);
    }
    const std::size_t b = at >= size_ ? blocks_.size() - 1 : locate(at);
    std::vector<TextRun>& block = blocks_[b];
    block.insert(block.begin() + std::ptrdiff_t(at - starts_[b]), runs.begin(), runs.end());
    size_ += runs.size();
    for (std::size_t i = b + 1; i < starts_.size(); ++i) starts_[i] += runs.size();
    if (block.size() > 2 * BLOCK) {
      // Split in two, so that blocks stay small.
      std::vector<TextRun> rest(block.begin() + std::ptrdiff_t(BLOCK), block.end());
      block.resize(BLOCK);
      block.shrink_to_fit();
      blocks_.insert(blocks_.begin() + std::ptrdiff_t(b + 1), std::move(rest));
      starts_.insert(starts_.begin() + std::ptrdiff_t(b + 1), starts_[b] + BLOCK);
    }
    last_ = 0;
  }

 private:
  static constexpr std::size_t BLOCK = 4096;

  // The block that holds run i; the reader of the last one first, since runs
  // are mostly read in order.
  std::size_t locate(std::size_t i) const {
    if (last_ < starts_.size() && i >= starts_[last_] && i - starts_[last_] < blocks_[last_].size()) return last_;
    if (last_ + 1 < starts_.size() && i >= starts_[last_ + 1] && i - starts_[last_ + 1] < blocks_[last_ + 1].size())
      return ++last_;
    auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    last_ = std::size_t(it - starts_.begin()) - 1;
    return last_;
  }

  std::vector<std::vector<TextRun>> blocks_;
  std::vector<std::size_t> starts_;
  std::size_t size_ = 0;
  mutable std::size_t last_ = 0;
};

}  // namespace editor
