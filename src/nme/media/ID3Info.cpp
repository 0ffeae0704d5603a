/*
 * Registers a record of seven optional sound tags, with a constructor that takes no arguments and
 * a main-thread-only rule.
 */
#include "nme/media/ID3Info.h"

#include "rt/Bind.h"

namespace nme::media {

QN_REGISTER_CLASS(ID3Info, "nme.media.ID3Info", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("album", &ID3Info::album);
  c.field("artist", &ID3Info::artist);
  c.field("comment", &ID3Info::comment);
  c.field("genre", &ID3Info::genre);
  c.field("songName", &ID3Info::songName);
  c.field("track", &ID3Info::track);
  c.field("year", &ID3Info::year);
}

}  // namespace nme::media
