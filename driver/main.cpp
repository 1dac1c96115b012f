#include "driver/driver.h"

int main(int argc, char** argv)
{
    kavrel_main(argc, argv);
}
