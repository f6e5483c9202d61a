// rendererStubs.h -- renderer functions the world passes call whose own parts are not built yet;
// none is left here (the effects' stand-ins in rendererStubs.cpp keep render/commonFx.h's names).
#pragma once
