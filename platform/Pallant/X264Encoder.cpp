// The H.264 encoder on libx264.
#include "H264Levels.h"

namespace Pallant::detail {

std::shared_ptr<H264Codec> MakeX264Encoder() { return nullptr; }

}  // namespace Pallant::detail
