#pragma once

#include <QString>

#include "protocol/framedecoder.h"

// What a caption machine would stumble over in a picture frame: a picture
// message whose cell text does not match its cells, or a message or static
// picture whose data block stopped short. Empty when there is nothing to say.
QString PictureFrameNote(const FrameDecoder::Item& item);
