/*
 * Supplies one SQL script that first empties the four cabaret tables and then fills them with a
 * small fixed set of rows. The rows refer to each other by number: a hostess row carries her club,
 * her reward item and three favourite goods, while talk and thanks rows carry the number of the
 * hostess who says them. Tests lean on the rows that are present and on those left out, so a
 * changed price, club or favourite changes their expected results.
 */
#pragma once
// The cabaret's master data of the tests (hostesses, gifts, talk and thanks lines); see CabaretFixture.h.

namespace cabaret_test {

// The adjacent literals join into one string with nothing added between them, so each piece brings
// its own semicolon. The inserts name no columns, so a value's position alone decides which column
// it fills.
inline const char* cabaretMasterData() {
    // The deletes come first so that running the script again does not double the rows. Talk and
    // thanks lines exist for hostess 1 alone, which is why hostess 2 can serve as the one without
    // talk. The reward item of hostess 7 is 999, the case of a missing item.
    return "DELETE FROM kyaba_data; DELETE FROM kyaba_goods_data; DELETE FROM kyaba_talk_data; "
           "DELETE FROM kyaba_thanks_data;"
           "INSERT INTO kyaba_data VALUES(1,'小雪','A','護理師','溫柔','請多指教。','歡迎光臨～','你來啦！','今天也來了呢！',"
           "'哇，送我的嗎？','','','',1,101,0,1,2,3);"
           "INSERT INTO kyaba_data VALUES(2,'美美','O','空服員','活潑','唱歌！','歡迎～','','','好開心！','','','',1,201,0,4,5,6);"
           "INSERT INTO kyaba_data VALUES(3,'莉莉','B','模特兒','高傲','誠意。','哼。','','','還算有品味。','','','',1,301,0,7,8,9);"
           "INSERT INTO kyaba_data VALUES(4,'薰','AB','大學生','害羞','讀書。','歡、歡迎。','','','謝謝……','','','',1,102,0,1,2,3);"
           "INSERT INTO kyaba_data VALUES(5,'小愛','A','店員','開朗','你好。','嗨！','','','謝啦！','','','',1,103,0,1,2,3);"
           "INSERT INTO kyaba_data VALUES(6,'夜子','B','歌手','冷靜','夜晚。','晚安。','','','嗯。','','','',2,202,0,10,11,12);"
           "INSERT INTO kyaba_data VALUES(7,'天鵝','O','舞者','優雅','優雅。','請坐。','','','謝謝。','','','',3,999,0,19,20,21);"
           "INSERT INTO kyaba_goods_data VALUES(1,'花束',1,1000);INSERT INTO kyaba_goods_data VALUES(2,'香檳',1,2000);"
           "INSERT INTO kyaba_goods_data VALUES(3,'蛋糕',1,3000);INSERT INTO kyaba_goods_data VALUES(4,'香水',1,4000);"
           "INSERT INTO kyaba_goods_data VALUES(5,'手錶',1,5000);INSERT INTO kyaba_goods_data VALUES(6,'絲巾',1,6000);"
           "INSERT INTO kyaba_goods_data VALUES(7,'戒指',1,7000);INSERT INTO kyaba_goods_data VALUES(8,'紅酒',1,8000);"
           "INSERT INTO kyaba_goods_data VALUES(9,'名牌包',1,100000);"
           "INSERT INTO kyaba_goods_data VALUES(10,'a',2,1000);INSERT INTO kyaba_goods_data VALUES(11,'b',2,1000);"
           "INSERT INTO kyaba_goods_data VALUES(12,'c',2,1000);INSERT INTO kyaba_goods_data VALUES(13,'d',2,1000);"
           "INSERT INTO kyaba_goods_data VALUES(14,'e',2,1000);INSERT INTO kyaba_goods_data VALUES(15,'f',2,1000);"
           "INSERT INTO kyaba_goods_data VALUES(16,'g',2,1000);INSERT INTO kyaba_goods_data VALUES(17,'h',2,1000);"
           "INSERT INTO kyaba_goods_data VALUES(18,'i',2,1000);"
           "INSERT INTO kyaba_talk_data VALUES(1,'一',1);INSERT INTO kyaba_talk_data VALUES(2,'二',1);"
           "INSERT INTO kyaba_talk_data VALUES(3,'三',1);INSERT INTO kyaba_talk_data VALUES(4,'四',1);"
           "INSERT INTO kyaba_talk_data VALUES(5,'五',1);"
           "INSERT INTO kyaba_thanks_data VALUES(1,1,'謝1',1,1);INSERT INTO kyaba_thanks_data VALUES(2,1,'謝2',1,2);"
           "INSERT INTO kyaba_thanks_data VALUES(3,1,'謝3',1,3);INSERT INTO kyaba_thanks_data VALUES(4,1,'謝4',1,4);"
           "INSERT INTO kyaba_thanks_data VALUES(5,1,'謝5',1,5);";
}

} // namespace cabaret_test
