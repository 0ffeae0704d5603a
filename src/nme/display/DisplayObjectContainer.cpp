/*
 * Keeps an ordered list of shared child pointers and holds each child's parent and stage links in
 * step with that list. Adding and removing funnel through addChildAt and removeChildAt, which
 * dispatch events to listeners in the middle of their work, so both check the state again after
 * those calls. Changes to the list or its order end in nmeInvalidate, so that cached bitmaps get
 * redrawn. The geometry methods walk the same list recursively, passing down a matrix that grows
 * by one nmeToParent per level.
 */
#include "nme/display/DisplayObjectContainer.h"

#include <algorithm>

#include "nme/display/Stage.h"
#include "rt/Bind.h"
#include "rt/Array.h"
#include "rt/Error.h"

namespace nme::display {

namespace {

// Gives an owning pointer to an object known only by reference, or null when no shared_ptr owns
// it; the callers below leave such objects out of their lists.
DisplayObjectPtr sharedOf(DisplayObject& o) {
  return std::static_pointer_cast<DisplayObject>(o.weak_from_this().lock());
}

[[noreturn]] void outOfBounds() { throw rt::Error("The supplied index is out of bounds."); }

// The events of adding and removing go only where a listener waits for
// them on the way (the object or a container above it, in either phase):
// lists of many rows make and drop many objects nobody listens to.
void announce(DisplayObject& o, const std::string& type, bool bubbles = false) {
  // The check comes before make_shared, so an event without a listener costs no allocation.
  if (o.willTrigger(type)) o.dispatchEvent(std::make_shared<events::Event>(type, bubbles));
}

// Sets the stage of a subtree, then tells each object that is still on it.
void enterStage(DisplayObject& child, Stage* stage) {
  // The subtree is collected first as owning pointers: a listener may remove or release objects
  // while the loop below still has to visit them.
  std::vector<DisplayObjectPtr> all;
  child.nmeForEach([&](DisplayObject& o) {
    if (auto p = sharedOf(o)) all.push_back(std::move(p));
  });
  // The whole subtree gets its stage before the first event, so a listener already finds the stage
  // on every descendant. An object that an earlier listener took off again fails the nmeStage test
  // and is not told.
  child.nmeSetStage(stage);
  for (auto& o : all)
    if (o->nmeStage() == stage) announce(*o, events::Event::ADDED_TO_STAGE);
}

// Tells every object of a subtree that it leaves the stage, then clears it.
void leaveStage(DisplayObject& child) {
  Stage* stage = child.nmeStage();
  std::vector<DisplayObjectPtr> all;
  child.nmeForEach([&](DisplayObject& o) {
    if (auto p = sharedOf(o)) all.push_back(std::move(p));
  });
  // The events run while the stage link is still set, so listeners can still reach the stage.
  for (auto& o : all) announce(*o, events::Event::REMOVED_FROM_STAGE);
  // A listener may have changed the stage link of the child; it is cleared only if it still names
  // the stage being left. The stage then forgets each collected object, as it may hold plain
  // pointers to them.
  if (child.nmeStage() == stage) {
    child.nmeSetStage(nullptr);
    if (stage)
      for (auto& o : all) stage->nmeForget(o.get());
  }
}

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::DisplayObjectContainer(const std::string& name) { set_name(name); }

DisplayObjectContainer::~DisplayObjectContainer() {
  // Children that outlive their container (or their stage) lose the links.
  for (auto& c : children_) {
    c->nmeSetParent(nullptr);
    c->nmeSetStage(nullptr);
  }
}

DisplayObjectPtr DisplayObjectContainer::addChild(const DisplayObjectPtr& child) {
  // A child that is already here moves to the last existing position, a new one goes past the end.
  // With three children that is index 2 for the former and 3 for the latter.
  return addChildAt(child, child && child->nmeParent() == this ? get_numChildren() - 1 : get_numChildren());
}

DisplayObjectPtr DisplayObjectContainer::addChildAt(const DisplayObjectPtr& child, int index) {
  if (!child) throw rt::Error("Parameter child must be non-null.");
  // The walk starts at this container and goes up, so it catches both the container itself and its
  // ancestors. Without it the tree could become a cycle, and the parent walks and recursions would
  // not end.
  for (DisplayObject* p = this; p; p = p->nmeParent())
    if (p == child.get()) throw rt::Error("An object cannot be added as a child of itself or one of its children.");
  // Within the same parent this is only a reorder: no events are sent, and the highest index
  // accepted is one less than for an insertion.
  if (child->nmeParent() == this) {
    setChildIndex(child, index);
    return child;
  }
  if (index < 0 || index > get_numChildren()) outOfBounds();
  // Holds a reference while the old container gives up its own.
  DisplayObjectPtr keep = child;
  if (DisplayObjectContainer* old = child->nmeParent()) {
    old->removeChild(child);
    // Listeners to the removal may have taken children out of this container too, so the index
    // checked above can be too large by now. If index 3 was the end and one child has gone, it
    // becomes 2.
    index = std::min(index, get_numChildren());
  }
  children_.insert(children_.begin() + index, child);
  // The parent link is set before the event, so that it can travel through this container and its
  // ancestors.
  child->nmeSetParent(this);
  nmeInvalidate();
  announce(*child, events::Event::ADDED, true);
  // A listener to the event just sent may have moved the child elsewhere; it enters this stage
  // only if it still belongs here.
  if (nmeStage() && child->nmeParent() == this) enterStage(*child, nmeStage());
  return child;
}

DisplayObjectPtr DisplayObjectContainer::removeChild(const DisplayObjectPtr& child) {
  int i = getChildIndex(child);
  if (i < 0) throw rt::Error("The supplied DisplayObject must be a child of the caller.");
  return removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
  if (index < 0 || index >= get_numChildren()) outOfBounds();
  DisplayObjectPtr child = children_[static_cast<std::size_t>(index)];
  // A listener of those events that removes the child again leaves it to
  // this call rather than telling everybody once more, and again.
  if (std::find(removing_.begin(), removing_.end(), child.get()) != removing_.end()) return child;
  auto keep = weak_from_this().lock();  // a listener may drop the last reference to this container
  removing_.push_back(child.get());
  // Takes the child off the removing_ list on every way out, including an exception thrown by a
  // listener. An entry left behind would make later removals of that child return without effect.
  struct Done {
    std::vector<const DisplayObject*>& list;
    const DisplayObject* child;
    ~Done() { list.erase(std::find(list.begin(), list.end(), child)); }
  } done{removing_, child.get()};
  // Both kinds of event are sent while the child is still in the list with its parent link set,
  // since dispatching follows that link upwards.
  announce(*child, events::Event::REMOVED, true);
  if (child->nmeStage()) leaveStage(*child);
  // The listeners may have moved it already.
  auto it = std::find(children_.begin(), children_.end(), child);
  // The position is searched again because listeners may have changed the list: if one removes
  // child 0 while child 2 is leaving, the latter now sits at index 1.
  if (it != children_.end()) {
    children_.erase(it);
    child->nmeSetParent(nullptr);
    nmeInvalidate();
  }
  return child;
}

// An empty container returns before the range is checked; otherwise a begin past the end throws.
// An end that is too large is cut to the last child, so five children with range 1 to 9 lose
// indices 4, 3, 2, 1 and keep child 0.
void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex) {
  if (children_.empty()) return;
  int last = endIndex < 0 || endIndex >= get_numChildren() ? get_numChildren() - 1 : endIndex;
  if (beginIndex < 0 || beginIndex > last) outOfBounds();
  // Going downwards keeps the indices still to come valid. The inner test covers listeners that
  // remove further children meanwhile.
  for (int i = last; i >= beginIndex; --i)
    if (i < get_numChildren()) removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::getChildAt(int index) const {
  if (index < 0 || index >= get_numChildren()) outOfBounds();
  return children_[static_cast<std::size_t>(index)];
}

// Looks at direct children only; with equal names the one lowest in drawing order wins.
DisplayObjectPtr DisplayObjectContainer::getChildByName(const std::string& name) const {
  for (const auto& c : children_)
    if (c->get_name() == name) return c;
  return nullptr;
}

// Returns -1 for an object that is no child; the callers here turn that into their own error.
int DisplayObjectContainer::getChildIndex(const DisplayObjectPtr& child) const {
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void DisplayObjectContainer::setChildIndex(const DisplayObjectPtr& child, int index) {
  int from = getChildIndex(child);
  if (from < 0) throw rt::Error("The supplied DisplayObject must be a child of the caller.");
  if (index < 0 || index >= get_numChildren()) outOfBounds();
  if (from == index) return;
  // The index counts in the finished list: moving A to 2 in A B C D gives B C D, then B C A D. The
  // erase leaves one element fewer, so the highest permitted index is exactly the end.
  children_.erase(children_.begin() + from);
  children_.insert(children_.begin() + index, child);
  nmeInvalidate();
}

void DisplayObjectContainer::swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b) {
  int i = getChildIndex(a), j = getChildIndex(b);
  if (i < 0 || j < 0) throw rt::Error("The supplied DisplayObject must be a child of the caller.");
  swapChildrenAt(i, j);
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
  if (a < 0 || b < 0 || a >= get_numChildren() || b >= get_numChildren()) outOfBounds();
  std::swap(children_[static_cast<std::size_t>(a)], children_[static_cast<std::size_t>(b)]);
  nmeInvalidate();
}

// The container counts as containing itself, and null gives false.
bool DisplayObjectContainer::contains(const DisplayObjectPtr& child) const {
  for (DisplayObject* p = child.get(); p; p = p->nmeParent())
    if (p == this) return true;
  return false;
}

rt::Dynamic DisplayObjectContainer::getObjectsUnderPoint(const geom::PointPtr& p) {
  const geom::Point& q = rt::deref(p);
  double x = q.x, y = q.y;
  auto out = std::make_shared<rt::Array>();
  // A std::function, because the lambda has to call itself by name. The container it starts from
  // is not tested, only its descendants; a hidden child is skipped with its whole subtree.
  std::function<void(DisplayObjectContainer&, const geom::Matrix&)> walk = [&](DisplayObjectContainer& c,
                                                                               const geom::Matrix& global) {
    for (auto& child : c.children_) {
      if (!child->get_visible()) continue;
      geom::Matrix g = child->nmeToParent().then(global);
      double lx = x, ly = y;
      // The stage point is brought into the child's own space by inverting its local-to-stage
      // matrix. The child is pushed before its descendants, which gives the bottom to top order.
      g.inverted().apply(lx, ly);
      if (child->nmeContentHit(lx, ly)) out->push(rt::Dynamic(child));
      if (auto* cc = dynamic_cast<DisplayObjectContainer*>(child.get())) walk(*cc, g);
    }
  };
  walk(*this, nmeGlobalMatrix());
  return rt::Dynamic::fromObject(out);
}

geom::Rectangle DisplayObjectContainer::nmeBoundsUnder(const geom::Matrix& toTarget, bool withStrokes) {
  // With a scrollRect the children do not enter the result; the base class decides alone.
  if (nmeScrollRect()) return DisplayObject::nmeBoundsUnder(toTarget, withStrokes);
  geom::Rectangle own = nmeContentBounds(withStrokes);
  geom::Rectangle r;
  bool any = false;
  if (own.width > 0 || own.height > 0) {
    r = nmeTransformRect(own, toTarget);
    any = true;
  }
  for (auto& c : children_) {
    geom::Rectangle b = c->nmeBoundsUnder(c->nmeToParent().then(toTarget), withStrokes);
    if (b.width <= 0 && b.height <= 0) continue;
    r = any ? r.unionWith(b) : b;
    any = true;
  }
  if (!any) return DisplayObject::nmeBoundsUnder(toTarget, withStrokes);
  return r;
}

HitResult DisplayObjectContainer::nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse) {
  if (forMouse && !get_visible()) return {};
  geom::Matrix global = nmeToParent().then(parentGlobal);
  if (!withinClip(x, y, global)) return {};
  // The answer when this container takes the event itself. It stays null if mouseEnabled is off,
  // which reports a hit but leaves the target to an ancestor.
  InteractiveObject* self = forMouse && mouseEnabled ? this : nullptr;
  // Backwards, since the last child is on top. The first child hit ends the search, even if it
  // offers no target, so it hides the siblings below it.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    DisplayObject& child = **it;
    if (child.nmeIsMaskOf()) continue;
    HitResult r = child.nmeHitTest(x, y, global, forMouse);
    if (!r.hit) continue;
    if (!forMouse) return r;
    // With mouseChildren off, a hit on a button inside is reported with this container as the
    // target.
    if (mouseChildren && r.target) return r;
    return {true, self};
  }
  double lx = x, ly = y;
  global.inverted().apply(lx, ly);
  if (nmeContentHit(lx, ly)) return {true, self};
  return {};
}

// Only passes the link down, without events; enterStage and leaveStage send those around this
// call.
void DisplayObjectContainer::nmeSetStage(Stage* stage) {
  DisplayObject::nmeSetStage(stage);
  for (auto& c : children_) c->nmeSetStage(stage);
}

// Visits a parent before its children, so stage events reach the container first.
void DisplayObjectContainer::nmeForEach(const std::function<void(DisplayObject&)>& f) {
  f(*this);
  // A copy: the callback may change the list.
  std::vector<DisplayObjectPtr> kids = children_;
  for (auto& c : kids) c->nmeForEach(f);
}

QN_REGISTER_CLASS(DisplayObjectContainer, "nme.display.DisplayObjectContainer", InteractiveObject) {
  c.ctor<>();
  c.field("mouseChildren", &DisplayObjectContainer::mouseChildren);
  c.field("tabChildren", &DisplayObjectContainer::tabChildren);
  c.prop("numChildren", &DisplayObjectContainer::get_numChildren);
  c.method("addChild", &DisplayObjectContainer::addChild);
  c.method("addChildAt", &DisplayObjectContainer::addChildAt);
  c.method("removeChild", &DisplayObjectContainer::removeChild);
  c.method("removeChildAt", &DisplayObjectContainer::removeChildAt);
  // Repeats the default arguments of the C++ declaration, which a pointer to the method would not
  // carry.
  c.methodFn("removeChildren", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<DisplayObjectContainer*>(o)->removeChildren(rt::argOr(a, 0, 0), rt::argOr(a, 1, 0x7fffffff));
    return rt::Dynamic();
  });
  c.method("getChildAt", &DisplayObjectContainer::getChildAt);
  c.method("getChildByName", &DisplayObjectContainer::getChildByName);
  c.method("getChildIndex", &DisplayObjectContainer::getChildIndex);
  c.method("setChildIndex", &DisplayObjectContainer::setChildIndex);
  c.method("swapChildren", &DisplayObjectContainer::swapChildren);
  c.method("swapChildrenAt", &DisplayObjectContainer::swapChildrenAt);
  c.method("contains", &DisplayObjectContainer::contains);
  c.method("getObjectsUnderPoint", &DisplayObjectContainer::getObjectsUnderPoint);
}

}  // namespace nme::display
