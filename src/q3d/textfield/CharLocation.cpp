/*
 * Keeps the class-wide pools from which layouts borrow glyph locations and line vectors. A take
 * moves an object from a pool to its loan list, or creates one if the pool is empty, and
 * rechargePool moves everything back. After a recharge, pointers kept from before refer to objects
 * that the next layout will reuse, so results have to be read first.
 */
#include "q3d/textfield/CharLocation.h"

#include "rt/Bind.h"

namespace q3d::textfield {

// The pools hold what is free and the loan lists what is in use; the loan lists are how a recharge
// finds objects whose borrowers have dropped them.
std::vector<CharLocationPtr> CharLocation::sInstancePool;
std::vector<CharLocationPtr> CharLocation::sInstanceLoan;
std::vector<CharLocationList> CharLocation::sVectorPool;
std::vector<CharLocationList> CharLocation::sVectorLoan;

CharLocationPtr CharLocation::instanceFromPool(const BitmapCharPtr& bitmapChar) {
  CharLocationPtr location;
  if (!sInstancePool.empty()) {
    location = std::move(sInstancePool.back());
    sInstancePool.pop_back();
  } else {
    location = std::make_shared<CharLocation>(bitmapChar);
  }
  // A reused location comes back with a null glyph, so it is set here for both branches.
  location->char_ = bitmapChar;
  sInstanceLoan.push_back(location);
  return location;
}

CharLocationList CharLocation::vectorFromPool() {
  CharLocationList list;
  if (!sVectorPool.empty()) {
    list = std::move(sVectorPool.back());
    sVectorPool.pop_back();
  } else {
    list = std::make_shared<std::vector<CharLocationPtr>>();
  }
  // A holder that kept the list past a recharge may have added to it since, so it is emptied again
  // on the way out.
  list->clear();
  sVectorLoan.push_back(list);
  return list;
}

// Moving from back to back reverses the order. After taking A, B, C the pool receives C, B, A, and
// the next take is A again.
void CharLocation::rechargePool() {
  while (!sInstanceLoan.empty()) {
    CharLocationPtr location = std::move(sInstanceLoan.back());
    sInstanceLoan.pop_back();
    // Without this a pooled location would keep its glyph alive after the font is gone.
    location->char_ = nullptr;
    sInstancePool.push_back(std::move(location));
  }
  while (!sVectorLoan.empty()) {
    CharLocationList list = std::move(sVectorLoan.back());
    sVectorLoan.pop_back();
    // Clearing drops the references to the locations but keeps the vector's capacity for the next
    // layout.
    list->clear();
    sVectorPool.push_back(std::move(list));
  }
}

namespace {

rt::Dynamic listValue(const CharLocationList& list) {
  return list ? rt::Conv<std::vector<CharLocationPtr>>::to(*list) : rt::Dynamic();
}

rt::Dynamic listsValue(const std::vector<CharLocationList>& lists) {
  auto out = std::make_shared<rt::Array>();
  for (const CharLocationList& list : lists) out->items.push_back(listValue(list));
  return rt::Dynamic::fromObject(out);
}

}  // namespace

QN_REGISTER_CLASS(CharLocation, "q3d.textfield.CharLocation", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<BitmapCharPtr>(rt::declared);
  c.field("char", &CharLocation::char_);
  c.field("scale", &CharLocation::scale);
  c.field("x", &CharLocation::x);
  c.field("y", &CharLocation::y);
  // The native reset returns a raw pointer, so the script is given an owning reference to the same
  // object instead. Without an argument the glyph is cleared.
  c.methodFn("reset", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto* self = static_cast<CharLocation*>(o);
    self->reset(a.size() > 0 ? rt::Conv<BitmapCharPtr>::from(a[0]) : nullptr);
    return rt::Dynamic::fromObject(self->shared_from_this());
  });
  c.method("getChar", &CharLocation::getChar);
  c.staticMethod("instanceFromPool", &CharLocation::instanceFromPool);
  c.staticFn("vectorFromPool", 0, [](rt::DynamicArgs) { return listValue(CharLocation::vectorFromPool()); });
  c.staticMethod("rechargePool", &CharLocation::rechargePool);
  // Registered through pointers to const, so the binding gets no write access to the lists.
  c.staticField("sInstanceLoan", static_cast<const decltype(CharLocation::sInstanceLoan)*>(&CharLocation::sInstanceLoan));
  c.staticField("sInstancePool", static_cast<const decltype(CharLocation::sInstancePool)*>(&CharLocation::sInstancePool));
  // The pooled lists, read-only, each as an array of its locations.
  c.staticProp("sVectorLoan", +[]() { return listsValue(CharLocation::sVectorLoan); });
  c.staticProp("sVectorPool", +[]() { return listsValue(CharLocation::sVectorPool); });
}

}  // namespace q3d::textfield
