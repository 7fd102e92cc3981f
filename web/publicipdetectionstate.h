#pragma once

// Stand-in until the connection-state message is in: the states of a
// public-address detection, with the values that message carries.
#include <QMetaType>

enum PublicIpDetectionState {
    PUBLIC_IP_DETECTION_NOT_APPLICABLE = 0,
    PUBLIC_IP_DETECTION_DETECTING = 1,
    PUBLIC_IP_DETECTION_DETECTED = 2,
    PUBLIC_IP_DETECTION_FAILED = 3,
};
Q_DECLARE_METATYPE(PublicIpDetectionState)
