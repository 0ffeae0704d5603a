/*
 * Turns the text of an MD5 animation into one skeleton clip. readKeyword handles a keyword by
 * storing a count or by starting a block through parseBlock, whose step then reads one record per
 * call into the hierarchy, bounds, base frame or frame lists. When the text is done, finish checks
 * those lists, lets translatePose merge the base frame with each frame's components, and hands
 * over the clip. The counts must stand before the blocks they govern, because each record is
 * checked or sized by them. The bounds are stored but have no part in the clip.
 */
#include "q3d/loaders/parsers/MD5AnimParser.h"

#include <algorithm>
#include <cmath>

#include "q3d/loaders/parsers/utils/ParserUtil.h"
#include "rt/Bind.h"

namespace q3d::loaders::parsers {

using core::math::Quaternion;

// Combines a quarter turn about x with one about y into the rotation that translatePose gives to
// root joints. With an axis, a further turn by the angle, in radians, is multiplied in from the
// left.
MD5AnimParser::MD5AnimParser(const nme::geom::Vector3DPtr& axis, double angle) {
  auto t1 = std::make_shared<Quaternion>(), t2 = std::make_shared<Quaternion>();
  t1->fromAxisAngle(std::make_shared<nme::geom::Vector3D>(1, 0, 0), -M_PI * 0.5);
  t2->fromAxisAngle(std::make_shared<nme::geom::Vector3D>(0, 1, 0), -M_PI * 0.5);
  _rotationQuat = std::make_shared<Quaternion>();
  _rotationQuat->multiply(t2, t1);
  if (axis) {
    auto t3 = std::make_shared<Quaternion>();
    t3->fromAxisAngle(axis, angle);
    // The product is written into _rotationQuat, so the old value is cloned first and no operand
    // is overwritten while it is being read.
    auto base = _rotationQuat->clone();
    _rotationQuat->multiply(t3, base);
  }
}

bool MD5AnimParser::supportsType(const std::string& extension) {
  return utils::ParserUtil::isExtension(extension, "md5anim");
}

nme::geom::Vector3DPtr MD5AnimParser::parseVector3D() {
  auto [x, y, z] = parseTriple();
  return std::make_shared<nme::geom::Vector3D>(x, y, z);
}

// The text holds only x, y and z; w follows from unit length and takes the negative root. For
// (0.6, 0, 0), t is 0.64 and w is -0.8. If rounding pushes the squares above 1, w becomes 0
// instead of NaN.
std::shared_ptr<Quaternion> MD5AnimParser::parseQuaternion() {
  auto [x, y, z] = parseTriple();
  double t = 1 - x * x - y * y - z * z;
  return std::make_shared<Quaternion>(x, y, z, t < 0 ? 0 : -std::sqrt(t));
}

// Takes the opening brace and installs the step that reads the rest after this call has returned,
// which is why readRecord is moved into it. The step numbers the records from 0 and returns true
// once the closing brace is found.
void MD5AnimParser::parseBlock(std::function<void(int)> readRecord) {
  if (getNextToken() != "{") sendUnknownKeywordError();
  // The records are read one per step, between time checks. A record that
  // reads nothing (a frame with no components) is followed by "}" at once:
  // anything else there could never be consumed.
  _blockStep = [this, readRecord = std::move(readRecord), n = 0]() mutable {
    // A block that is never closed ends in an error here, when the text runs out.
    if (_reachedEOF) sendEOFError();
    const int before = _parseIndex;
    readRecord(n++);
    if (blockEnds()) return true;
    if (_parseIndex == before) sendParseError("}");
    return false;
  };
}

// Returns false for a token it does not know and leaves that to the caller. Block keywords only
// set up _blockStep, so their records are not yet read when this returns.
bool MD5AnimParser::readKeyword(const std::string& token) {
  if (token == "numFrames") {
    _numFrames = boundedCount(getNextInt(), 8, "frame");
    // A repeated numFrames starts over: bounds and frames read so far are dropped.
    _bounds.clear();
    // The null entries let finish tell a frame that never came from one that was read.
    _frameData.assign(static_cast<std::size_t>(_numFrames), nullptr);
    _sawFrames = true;
  } else if (token == "numJoints") {
    _numJoints = boundedCount(getNextInt(), 8, "joint");
    _hierarchy.clear();
    _baseFrameData.clear();
    _sawJoints = true;
  } else if (token == "frameRate") {
    _frameRate = getNextInt();
    _sawFrameRate = true;
    // finish divides by the rate, so a rate of 0 must be stopped before it gets there.
    if (_frameRate <= 0) fail("frameRate " + std::to_string(_frameRate) + " gives no frame duration");
  } else if (token == "numAnimatedComponents") {
    // Each frame record reads this many numbers, so the count has to come before the first frame
    // block. While it is 0, a frame block must be an empty pair of braces.
    _numAnimatedComponents = boundedCount(getNextInt(), 2, "animated component");
  } else if (token == "hierarchy") {
    if (!_sawJoints) fail("hierarchy before numJoints");
    parseBlock([this](int n) {
      // Record numbers run from 0, so with numJoints 2 the third record, n = 2, fails.
      checkedIndex(n, _numJoints, "hierarchy record");
      auto h = std::make_shared<HierarchyData>();
      h->name = parseLiteralString();
      h->parentIndex = getNextInt();
      h->flags = getNextInt();
      h->startIndex = getNextInt();
      // Parents must precede their children: joint 2 may name 0, 1 or a negative number, which
      // marks a root, but not 2 or above.
      if (h->parentIndex >= n) fail("joint " + std::to_string(n) + " names a parent not before it");
      _hierarchy.push_back(h);
    });
  } else if (token == "bounds") {
    if (!_sawFrames) fail("bounds before numFrames");
    parseBlock([this](int n) {
      checkedIndex(n, _numFrames, "bounds record");
      auto b = std::make_shared<BoundsData>();
      b->min = parseVector3D();
      b->max = parseVector3D();
      _bounds.push_back(b);
    });
  } else if (token == "baseframe") {
    if (!_sawJoints) fail("baseframe before numJoints");
    parseBlock([this](int n) {
      checkedIndex(n, _numJoints, "base frame record");
      auto b = std::make_shared<BaseFrameData>();
      b->position = parseVector3D();
      b->orientation = parseQuaternion();
      _baseFrameData.push_back(b);
    });
  } else if (token == "frame") {
    if (!_sawFrames) fail("frame before numFrames");
    // A frame number out of range is still read, so that parsing gets past its block, but the
    // frame is not kept. A repeated number replaces the earlier frame.
    int number = getNextInt();
    auto frame = std::make_shared<FrameData>();
    // A frame whose block fails ends the parse, so it may be entered before it is read.
    if (number >= 0 && number < _numFrames) _frameData[static_cast<std::size_t>(number)] = frame;
    // The step shares the frame with _frameData, so the values land in the listed frame as they
    // are read. A block with more values than one record appends them in further full sets.
    parseBlock([this, frame](int) {
      for (int i = 0; i < _numAnimatedComponents; ++i) frame->components.push_back(getNextNumber());
    });
  } else {
    return false;
  }
  return true;
}

// Each joint starts from its base frame, and the lowest six flag bits choose which of position x,
// y, z and orientation x, y, z the frame replaces. Replacements lie packed from startIndex: with
// flags 5 and startIndex 7, position x comes from component 7, z from component 8, and y stays as
// in the base frame. Both joint lists must hold _numJoints entries.
animators::data::SkeletonPosePtr MD5AnimParser::translatePose(const FrameData& frame) {
  auto pose = std::make_shared<animators::data::SkeletonPose>();
  std::vector<animators::data::JointPosePtr> jointPoses;
  for (int i = 0; i < _numJoints; ++i) {
    const HierarchyData& h = *_hierarchy[static_cast<std::size_t>(i)];
    const BaseFrameData& b = *_baseFrameData[static_cast<std::size_t>(i)];
    double v[6] = {b.position->x, b.position->y, b.position->z, b.orientation->x, b.orientation->y, b.orientation->z};
    int k = 0;
    for (int bit = 0; bit < 6; ++bit)
      if (h.flags & (1 << bit)) {
        // The sum is made in long long so that a large startIndex cannot overflow. An index
        // outside the frame's components yields 0.
        long long at = static_cast<long long>(h.startIndex) + k++;
        v[bit] = at >= 0 && at < static_cast<long long>(frame.components.size()) ? frame.components[at] : 0.0;
      }
    auto q = std::make_shared<Quaternion>(v[3], v[4], v[5], 0);
    // w is derived only now, because the frame may have replaced any of x, y and z; the w of the
    // base frame is not used.
    double r = 1 - q->x * q->x - q->y * q->y - q->z * q->z;
    q->w = r < 0 ? 0 : -std::sqrt(r);
    auto t = std::make_shared<nme::geom::Vector3D>(v[0], v[1], v[2]);
    auto orientation = std::make_shared<Quaternion>();
    nme::geom::Vector3DPtr translation;
    // Only roots take the extra rotation. Other joints are posed relative to their parent and
    // receive it through the chain, so rotating them too would apply it again.
    if (h.parentIndex < 0) {
      orientation->multiply(_rotationQuat, q);
      translation = _rotationQuat->rotatePoint(t);
    } else {
      orientation->copyFrom(q);
      translation = t;
    }
    // Mirrors the pose along x, after the root rotation: the translation flips x and the
    // orientation flips y and z. Both are new objects, so the base frame stays unchanged for the
    // next frame.
    orientation->y = -orientation->y;
    orientation->z = -orientation->z;
    translation->x = -translation->x;
    auto joint = std::make_shared<animators::data::JointPose>();
    joint->orientation = orientation;
    joint->translation = translation;
    jointPoses.push_back(joint);
  }
  pose->jointPoses = std::move(jointPoses);
  return pose;
}

// The checks come first because translatePose dereferences the list entries without testing them.
// With no frames they are skipped, and the clip is delivered empty.
void MD5AnimParser::finish() {
  if (_numFrames > 0) {
    if (static_cast<int>(_hierarchy.size()) < _numJoints || static_cast<int>(_baseFrameData.size()) < _numJoints)
      fail("the hierarchy or base frame holds fewer joints than numJoints " + std::to_string(_numJoints));
    for (int i = 0; i < _numFrames; ++i)
      if (!_frameData[static_cast<std::size_t>(i)]) fail("frame " + std::to_string(i) + " is missing");
  }
  _clip = std::make_shared<animators::nodes::SkeletonClipNode>();
  int rate = _sawFrameRate ? _frameRate : 24;
  // Whole milliseconds, cut rather than rounded: 24 frames a second give 41, and 30 give 33.
  int duration = static_cast<int>(1000.0 / rate);
  for (int i = 0; i < _numFrames; ++i)
    _clip->addFrame(translatePose(*_frameData[static_cast<std::size_t>(i)]), duration);
  finalizeAsset(_clip);
}

QN_REGISTER_CLASS(HierarchyData, "q3d.loaders.parsers.HierarchyData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("name", &HierarchyData::name);
  c.field("parentIndex", &HierarchyData::parentIndex);
  c.field("flags", &HierarchyData::flags);
  c.field("startIndex", &HierarchyData::startIndex);
}

QN_REGISTER_CLASS(BaseFrameData, "q3d.loaders.parsers.BaseFrameData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("position", &BaseFrameData::position);
  c.field("orientation", &BaseFrameData::orientation);
}

QN_REGISTER_CLASS(FrameData, "q3d.loaders.parsers.FrameData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("index", &FrameData::index);
  c.field("components", &FrameData::components);
}

QN_REGISTER_CLASS(BoundsData, "q3d.loaders.parsers.BoundsData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("min", &BoundsData::min);
  c.field("max", &BoundsData::max);
}

QN_REGISTER_CLASS(MD5AnimParser, "q3d.loaders.parsers.MD5AnimParser", MD5ParserBase) {
  using T = MD5AnimParser;
  describeMD5Parser(c);
  c.constants({{"NUM_FRAMES_TOKEN", "numFrames"}, {"NUM_JOINTS_TOKEN", "numJoints"}, {"FRAME_RATE_TOKEN", "frameRate"},
               {"NUM_ANIMATED_COMPONENTS_TOKEN", "numAnimatedComponents"}, {"HIERARCHY_TOKEN", "hierarchy"},
               {"BOUNDS_TOKEN", "bounds"}, {"BASE_FRAME_TOKEN", "baseframe"}, {"FRAME_TOKEN", "frame"}});
  // The counts are read-only here because translatePose and finish index the lists by them.
  c.field("_frameRate", &T::_frameRate, rt::readOnly);
  c.field("_numFrames", &T::_numFrames, rt::readOnly);
  c.field("_numJoints", &T::_numJoints, rt::readOnly);
  c.field("_numAnimatedComponents", &T::_numAnimatedComponents, rt::readOnly);
  c.field("_hierarchy", &T::_hierarchy);
  c.field("_bounds", &T::_bounds);
  c.field("_frameData", &T::_frameData);
  c.field("_baseFrameData", &T::_baseFrameData);
  c.field("_rotationQuat", &T::_rotationQuat);
  c.field("_clip", &T::_clip);
}

}  // namespace q3d::loaders::parsers
