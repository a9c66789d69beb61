#pragma once
// One lottery ticket as the history screens receive it: its number and its draw status
// (0 waiting, 1 to 4 prize tier, 999 no prize, 996 marked as a miss).

class KujiInfo {
public:
    KujiInfo(int kujiNo, int status);

    int kujiNo;
    int status;
};
