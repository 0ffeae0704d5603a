#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/loaders/parsers/MD5ParserBase.h"

namespace q3d::loaders::parsers {

class HierarchyData : public rt::Object {
  QN_OBJECT(HierarchyData)
 public:
  std::string name;
  int parentIndex = 0, flags = 0, startIndex = 0;
};

class BaseFrameData : public rt::Object {
  QN_OBJECT(BaseFrameData)
 public:
  nme::geom::Vector3DPtr position;
  std::shared_ptr<core::math::Quaternion> orientation;
};

class FrameData : public rt::Object {
  QN_OBJECT(FrameData)
 public:
  int index = 0;
  std::vector<double> components;
};

class BoundsData : public rt::Object {
  QN_OBJECT(BoundsData)
 public:
  nme::geom::Vector3DPtr min, max;
};

// Reads an MD5 animation file into one skeleton clip of a pose per frame.
// Counts may not exceed what the text can hold, records may not exceed
// their counts, and every frame below numFrames must be present. A file
// without "frameRate" plays at 24 frames a second; a rate of 0 or below
// fails the parse.
class MD5AnimParser : public MD5ParserBase {
  QN_OBJECT(MD5AnimParser)
 public:
  explicit MD5AnimParser(const nme::geom::Vector3DPtr& additionalRotationAxis = nullptr,
                         double additionalRotationRadians = 0);

  static bool supportsType(const std::string& extension);
  static bool supportsData(const rt::Dynamic&) { return false; }
  animators::data::SkeletonPosePtr translatePose(const FrameData& frame);

  int _frameRate = 0;
  int _numFrames = 0;
  int _numJoints = 0;
  int _numAnimatedComponents = 0;
  std::vector<std::shared_ptr<HierarchyData>> _hierarchy;
  std::vector<std::shared_ptr<BoundsData>> _bounds;
  std::vector<std::shared_ptr<FrameData>> _frameData;
  std::vector<std::shared_ptr<BaseFrameData>> _baseFrameData;
  std::shared_ptr<core::math::Quaternion> _rotationQuat;
  animators::nodes::SkeletonClipNodePtr _clip;

 private:
  bool readKeyword(const std::string& token) override;
  void finish() override;
  nme::geom::Vector3DPtr parseVector3D();
  std::shared_ptr<core::math::Quaternion> parseQuaternion();
  void parseBlock(std::function<void(int)> readRecord);

  bool _sawFrameRate = false;
  bool _sawJoints = false, _sawFrames = false;
};

}  // namespace q3d::loaders::parsers
