#include "support/linefixture.h"
