#include "udisp.h"
