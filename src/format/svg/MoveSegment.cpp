/*
 * Registers the move segment with the runtime, constructible from two doubles.
 */
#include "format/svg/MoveSegment.h"

#include "rt/Bind.h"

namespace format::svg {

QN_REGISTER_CLASS(MoveSegment, "format.svg.MoveSegment", PathSegment) { c.ctor<double, double>(); }

}  // namespace format::svg
