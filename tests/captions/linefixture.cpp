#include "linefixture.h"
