-- Master data shipped with the app as "data.db" (built from this file at build time).
-- Every loader reads "SELECT *" by column position: keep the column order of each table.
-- Column 0 is the row number; rows numbered 0 are never loaded. In the texts that the loaders
-- convert, "/" stands for a line break.

BEGIN TRANSACTION;

-- Visitors of the home screen: rate is a percentage (positive: a gift of that share of the month's
-- instalment; negative: a loss of that share of the cash).
CREATE TABLE visitor_data(no integer primary key, target integer, rate integer, max_level integer,
  min_level integer, ask text, answer text);
INSERT INTO visitor_data VALUES(1, 1, 5, 4, 1, '鄰居大嬸來串門子。/「這些菜你們拿去吃吧！」', '謝謝大嬸！');
INSERT INTO visitor_data VALUES(2, 1, 10, 10, 3, '老同學路過來看你。/「一點心意，別客氣。」', '真是太感謝了！');
INSERT INTO visitor_data VALUES(3, 2, -10, 10, 1, '推銷員硬是闖了進來……/「這個淨水器非買不可！」', '只好買下了……');
INSERT INTO visitor_data VALUES(4, 2, -5, 6, 2, '遠房親戚來借錢。/「下個月一定還你！」', '真拿他沒辦法。');
INSERT INTO visitor_data VALUES(5, 1, 20, 10, 7, '以前的老闆來拜訪。/「這是當年欠你的獎金。」', '居然還記得！');

-- The wife's lines at home, by house level.
CREATE TABLE wife_talks_data(no integer primary key, talk text, level integer);
INSERT INTO wife_talks_data VALUES(1, '今天也要加油喔！', 1);
INSERT INTO wife_talks_data VALUES(2, '屋頂又在漏水了……/什麼時候才能搬家呢？', 1);
INSERT INTO wife_talks_data VALUES(3, '晚餐只有泡麵喔。', 2);
INSERT INTO wife_talks_data VALUES(4, '這個月的還款日快到了，/別忘了喔。', 5);
INSERT INTO wife_talks_data VALUES(5, '新家住起來真舒服！', 6);
INSERT INTO wife_talks_data VALUES(6, '不要再去賭博了啦！', 5);

-- Story pages: level 0 the opening, 1 to 10 the ending of that house level, 91 to 93 game over.
CREATE TABLE ending_data(no integer primary key, level integer, part integer, image_name text, message text);
INSERT INTO ending_data VALUES(1, 0, 1, 'opening1.png', '某天，我背上了一筆巨額的債務。');
INSERT INTO ending_data VALUES(2, 0, 2, 'opening2.png', '討債的人每個星期都會上門。/「下個月的錢準備好了嗎？」');
INSERT INTO ending_data VALUES(3, 0, 3, 'opening3.png', '為了老婆，我一定要把錢還清！');
INSERT INTO ending_data VALUES(11, 1, 1, 'level1_end_1.png', '終於還清了所有的債務！');
INSERT INTO ending_data VALUES(12, 1, 2, 'level1_end_2.png', '雖然還住在破房子裡，/但心情輕鬆多了。');
INSERT INTO ending_data VALUES(51, 5, 1, 'level5_end_1.png', '債務全部還清了！/老婆笑得好開心。');
INSERT INTO ending_data VALUES(101, 10, 1, 'level10_end_1.png', '住進豪宅的我們，/再也不用為錢煩惱了。');
INSERT INTO ending_data VALUES(911, 91, 1, 'gameover1.png', '家裡什麼都沒有了……/一切從頭開始吧。');
INSERT INTO ending_data VALUES(921, 92, 1, 'gameover2.png', '討債的人把房子收走了。');
INSERT INTO ending_data VALUES(931, 93, 1, 'gameover3.png', '老婆回娘家了……');

-- Walk talks (loaded by nothing at present).
CREATE TABLE walk_talk_data(no integer primary key, level integer, target integer, message text, money integer);
INSERT INTO walk_talk_data VALUES(1, 1, 1, '路上撿到了一些零錢。', 100);
INSERT INTO walk_talk_data VALUES(2, 2, 1, '幫人搬家賺了點外快。', 500);
INSERT INTO walk_talk_data VALUES(3, 3, 2, '不小心弄丟了錢包……', -300);

-- Race horses: level selects the odds, race the race the horse runs in.
CREATE TABLE horse_data(no integer primary key, name text, level integer, race integer);
INSERT INTO horse_data VALUES(1, '疾風號', 8, 1);
INSERT INTO horse_data VALUES(2, '閃電王', 7, 1);
INSERT INTO horse_data VALUES(3, '烏龜丸', 2, 1);
INSERT INTO horse_data VALUES(4, '幸運星', 5, 1);
INSERT INTO horse_data VALUES(5, '黑旋風', 10, 2);
INSERT INTO horse_data VALUES(6, '赤兔', 9, 2);
INSERT INTO horse_data VALUES(7, '小白', 3, 2);
INSERT INTO horse_data VALUES(8, '夢想家', 6, 3);
INSERT INTO horse_data VALUES(9, '不死鳥', 4, 3);

-- The wife's jobs: one per house level; min is the duration in minutes.
CREATE TABLE work_data(no integer primary key, name text, level integer, min integer, money integer);
INSERT INTO work_data VALUES(1, '發傳單', 1, 30, 500);
INSERT INTO work_data VALUES(2, '便利商店店員', 2, 60, 1200);
INSERT INTO work_data VALUES(3, '餐廳服務生', 3, 90, 2400);
INSERT INTO work_data VALUES(4, '家庭代工', 4, 120, 4000);
INSERT INTO work_data VALUES(5, '超市收銀員', 5, 180, 6500);
INSERT INTO work_data VALUES(6, '保險業務員', 6, 240, 9000);

-- Cabaret hostesses (19 columns): level is the club, item_no the reward item, like*_no favourite goods.
CREATE TABLE kyaba_data(no integer primary key, name text, blood text, zensyoku text, seikaku text,
  comment text, welcome1 text, welcome2 text, welcome3 text, present_comment text, lime text,
  lime_thanks text, lime_eigyo text, level integer, item_no integer, mitsugi_money integer,
  like1st_no integer, like2nd_no integer, like3rd_no integer);
INSERT INTO kyaba_data VALUES(1, '小雪', 'A', '護理師', '溫柔', '喜歡安靜地聊天。/請多多指教！',
  '歡迎光臨～', '你來啦！/好想你喔。', '今天也來看我了呢！', '哇，這是送我的嗎？', '昨天謝謝你的禮物！/今天也會來嗎？',
  '謝謝你一直照顧我！', '好久沒見到你了……/有空來店裡坐坐吧。', 1, 101, 30000, 1, 2, 3);
INSERT INTO kyaba_data VALUES(2, '美美', 'O', '空服員', '活潑', '最喜歡唱歌了！',
  '歡迎～快坐下吧！', '等你好久了！', '今天要喝什麼？', '好開心！/我會好好珍惜的。', '昨晚玩得好開心！',
  '收到你的禮物了，謝謝！', '最近很忙嗎？/我在等你喔。', 1, 201, 50000, 2, 3, 1);
INSERT INTO kyaba_data VALUES(3, '莉莉', 'B', '模特兒', '高傲', '想要我開心的話，/可得拿出誠意。',
  '哼，你來了。', '今天穿得還不錯嘛。', '別讓我等太久喔。', '還算有品味。', '昨天的禮物還不錯。',
  '下次也要這麼用心喔。', '你是不是忘了我？', 2, 301, 100000, 5, 4, 6);
INSERT INTO kyaba_data VALUES(4, '薰', 'AB', '大學生', '害羞', '還在讀書，/請多包涵。',
  '歡、歡迎光臨……', '你又來了呢。', '今天也請多指教。', '謝謝……我好高興。', '昨天真的很謝謝你。',
  '我會努力的！', '好想再見到你……', 2, 102, 80000, 4, 6, 5);

-- Gift goods sold at the clubs.
CREATE TABLE kyaba_goods_data(no integer primary key, name text, level integer, price integer);
INSERT INTO kyaba_goods_data VALUES(1, '花束', 1, 3000);
INSERT INTO kyaba_goods_data VALUES(2, '香檳', 1, 10000);
INSERT INTO kyaba_goods_data VALUES(3, '名牌包', 1, 50000);
INSERT INTO kyaba_goods_data VALUES(4, '鑽石項鍊', 2, 100000);
INSERT INTO kyaba_goods_data VALUES(5, '高級紅酒', 2, 30000);
INSERT INTO kyaba_goods_data VALUES(6, '跑車模型', 2, 60000);

-- Chat lines of a hostess.
CREATE TABLE kyaba_talk_data(no integer primary key, talk text, kyabano integer);
INSERT INTO kyaba_talk_data VALUES(1, '你平常都做什麼工作呢？', 1);
INSERT INTO kyaba_talk_data VALUES(2, '最近天氣好冷喔。/要注意身體喔。', 1);
INSERT INTO kyaba_talk_data VALUES(3, '我們來唱歌吧！', 2);
INSERT INTO kyaba_talk_data VALUES(4, '這杯酒還不錯。', 3);
INSERT INTO kyaba_talk_data VALUES(5, '我、我不太會聊天……', 4);

-- Thank-you lines of a hostess, by thanks level (column 1 is not read).
CREATE TABLE kyaba_thanks_data(no integer primary key, thanks_no integer, talk text, kyabano integer,
  thanks_level integer);
INSERT INTO kyaba_thanks_data VALUES(1, 1, '謝謝你！', 1, 1);
INSERT INTO kyaba_thanks_data VALUES(2, 2, '真的好開心！/謝謝你！', 1, 2);
INSERT INTO kyaba_thanks_data VALUES(3, 1, '謝啦～', 2, 1);
INSERT INTO kyaba_thanks_data VALUES(4, 2, '你最好了！', 2, 2);
INSERT INTO kyaba_thanks_data VALUES(5, 1, '還可以。', 3, 1);
INSERT INTO kyaba_thanks_data VALUES(6, 1, '謝、謝謝……', 4, 1);

-- The item catalogue: below 100 the shop's items, above 100 the hostesses' rewards.
CREATE TABLE item_data(no integer primary key, name text, detail text);
INSERT INTO item_data VALUES(1, '時光沙漏', '還款日前的天數/回到剩下一天。');
INSERT INTO item_data VALUES(2, '招財貓', '接下來三位訪客/都會帶來好運。');
INSERT INTO item_data VALUES(3, '賽馬入場券', '可以參加尚未開放的比賽。');
INSERT INTO item_data VALUES(4, '加倍馬票', '下一場賽馬的賠率/變成兩倍。');
INSERT INTO item_data VALUES(5, '加薪券', '老婆下一份工作的薪水/變成兩倍。');
INSERT INTO item_data VALUES(101, '小雪的護身符', '賽馬時使用。/讓你選的馬跑得更快。');
INSERT INTO item_data VALUES(102, '薰的髮夾', '賽馬時使用。/讓其他的馬跑得更慢。');
INSERT INTO item_data VALUES(103, '幸運馬蹄鐵', '賽馬時使用。/一定能跑進前三名。');
INSERT INTO item_data VALUES(201, '美美的口紅', '拉霸機使用。/提高中獎機率。');
INSERT INTO item_data VALUES(202, '黃金硬幣', '拉霸機使用。/更容易進入狂熱模式。');
INSERT INTO item_data VALUES(203, '幸運七', '拉霸機使用。/更容易出現大獎。');
INSERT INTO item_data VALUES(301, '莉莉的戒指', '開獎時使用。/第一個號碼更容易中。');
INSERT INTO item_data VALUES(302, '水晶球', '開獎時使用。/前兩個號碼更容易中。');
INSERT INTO item_data VALUES(303, '女神的祝福', '開獎時使用。/前三個號碼更容易中。');

-- Dropped items (loaded by nothing at present).
CREATE TABLE otoshimono_data(no integer primary key, area integer, kind integer, message text, type integer,
  item integer);
INSERT INTO otoshimono_data VALUES(1, 1, 1, '地上有一枚硬幣。/撿起來吧！', 1, 0);
INSERT INTO otoshimono_data VALUES(2, 1, 2, '草叢裡有個東西在發光……', 2, 101);
INSERT INTO otoshimono_data VALUES(3, 2, 1, '長椅下有一張彩券。', 1, 0);

COMMIT;
