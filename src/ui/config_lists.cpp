/*
 * Builds the texts of the settings page's drop-down lists, a fresh list on each call. Since an
 * item's position is its value, inserting or reordering items would change what the later ones
 * write to the station; only the wording is free to change.
 */
#include "ui/config_lists.h"

namespace qlx::ui
{

QStringList SceneLevelItems()
{
    return {QStringLiteral("0----相对安静场合，说话声音比较小"),
            QStringLiteral("1----适合绝大多数场所，说话声音响亮"),
            QStringLiteral("2----非常嘈杂场所，需大嗓门声音洪亮"),
            QStringLiteral("3----噪声震耳欲聋，需大声吼才能听见"),
            QStringLiteral("4----噪声震耳欲聋，需更大声吼才能听见")};
}

// Position 0 turns suppression off and 1 to 5 are the percentages, so one list covers both the
// switch and the level.
QStringList BgSuppressItems()
{
    return {QStringLiteral("0----不使用背景声抑制功能"), QStringLiteral("1----背景声抑制程度1%"),
            QStringLiteral("2----背景声抑制程度2%"),     QStringLiteral("3----背景声抑制程度3%"),
            QStringLiteral("4----背景声抑制程度4%"),     QStringLiteral("5----背景声抑制程度5%")};
}

QStringList EchoItems()
{
    return {QStringLiteral("----关闭----"), QStringLiteral("----打开----")};
}

QStringList ReturnVolumeItems()
{
    QStringList items{QStringLiteral("关闭回声返送功能")};
    // Follows the "off" item at position 0: 10% lands at position 1 and 100% at 10, eleven items
    // in all.
    for (int percent = 10; percent <= 100; percent += 10)
        items << QStringLiteral("回声返送音量----%1%").arg(percent);
    return items;
}

// The names count from one but the values from zero: 等级一 is 0 and 等级五 is 4.
QStringList PowerItems()
{
    return {QStringLiteral("等级一"), QStringLiteral("等级二"), QStringLiteral("等级三"),
            QStringLiteral("等级四"), QStringLiteral("等级五")};
}

QStringList GpioModeItems()
{
    return {QStringLiteral("通断模式"), QStringLiteral("高低电平模式")};
}

QStringList InterfaceTypeItems()
{
    return {QStringLiteral("25针并口输入模式"),   QStringLiteral("BMD_Tally格式"),
            QStringLiteral("ZEVA_Tally标准格式"), QStringLiteral("北京凯迪切换台"),
            QStringLiteral("ZEVA_Tally简易格式"), QStringLiteral("ZEVA UDP格式"),
            QStringLiteral("广州亚广导播键盘"),   QStringLiteral("哈尔滨尼佳"),
            QStringLiteral("中帝威RS485"),        QStringLiteral("逻兰串口RS232")};
}

} // namespace qlx::ui
