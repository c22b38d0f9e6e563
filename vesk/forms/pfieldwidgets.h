// The field widgets of form lines in one include.
#pragma once

#include "labelfield.h"
#include "labelhr.h"
#include "pcomboin.h"
#include "pdatebuttonin.h"
#include "pdatein.h"
#include "pdirin.h"
#include "pfilein.h"
#include "pinputhbox.h"
#include "plinebuttonin.h"
#include "plinein.h"
#include "pnumberin.h"
#include "ppricein.h"
#include "ptimein.h"
#include "ptitlesbar.h"
