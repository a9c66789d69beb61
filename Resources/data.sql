-- Master data shipped with the app as "data.db" (built from this file at build time).
-- Every loader reads "SELECT *" by column position: keep the column order of each table.
-- Column 0 is the row number; rows numbered 0 are never loaded. In the texts that the loaders
-- convert, "/" stands for a line break.

BEGIN TRANSACTION;

-- Visitors of the home screen: rate is a percentage (positive: a gift of that share of the month's
-- instalment; negative: a loss of that share of the cash; 0: nothing changes). Every house level has
-- visitors with a positive rate (the home screen draws again until it finds one for a player without
-- cash, for lucky visitors and for the first visitor ever). Number 4 is the prank at the door: nobody
-- comes in, so it has no pictures and must keep the rate 0. Every other number has the frames
-- "raihousya<no>_1.png" and "raihousya<no>_2.png".
CREATE TABLE visitor_data(no integer primary key, target integer, rate integer, max_level integer,
  min_level integer, ask text, answer text);
INSERT INTO visitor_data VALUES(1, 1, 10, 3, 1, '隔壁的阿婆來串門子。/「菜買太多了，拿去吃吧！」', '阿婆人真好……/今晚終於有菜了。');
INSERT INTO visitor_data VALUES(2, 1, 5, 10, 1, '郵差送來一封掛號信。/「恭喜，你中了發票小獎！」', '原來發票真的會中！');
INSERT INTO visitor_data VALUES(3, 2, -10, 10, 1, '推銷員硬是擠進門來。/「這台淨水器，今天一口價！」', '又被推銷成功了……/我的意志力好弱。');
INSERT INTO visitor_data VALUES(4, 0, 0, 10, 1, '叮咚——/門外一個人也沒有。', '');
INSERT INTO visitor_data VALUES(5, 1, 20, 10, 7, '以前的老闆來拜訪。/「這是當年欠你的獎金。」', '老闆居然還記得！');
INSERT INTO visitor_data VALUES(6, 1, 8, 5, 2, '老同學路過來看你。/「一點心意，別跟我客氣。」', '同學，謝啦！/改天請你吃滷肉飯。');
INSERT INTO visitor_data VALUES(7, 2, -5, 6, 2, '遠房表哥來借錢。/「下個月一定還你！」', '這句話上個月/也聽過了……');
INSERT INTO visitor_data VALUES(8, 1, 15, 4, 1, '區公所的人來了。/「這是您的生活補助金。」', '政府萬歲！');
INSERT INTO visitor_data VALUES(9, 0, 0, 10, 1, '鄰居小孩按了門鈴。/「嘻嘻，騙你的啦！」', '現在的小孩喔……');
INSERT INTO visitor_data VALUES(10, 2, -15, 10, 5, '神秘的算命師上門。/「你印堂發黑，得花錢消災！」', '災還沒消，/錢先消失了。');
INSERT INTO visitor_data VALUES(11, 1, 10, 8, 4, '大樓管理員來了。/「這是中秋摸彩的獎金。」', '我有參加摸彩嗎？/算了，收下吧！');
INSERT INTO visitor_data VALUES(12, 1, 12, 10, 6, '岳母寄來了紅包。/「女婿，要好好照顧她喔。」', '岳母大人，/我會努力的！');
INSERT INTO visitor_data VALUES(13, 2, -8, 10, 4, '收水電費的來了。/「上個月的也還沒繳喔。」', '差點就忘了……');
INSERT INTO visitor_data VALUES(14, 1, 6, 10, 8, '遊艇公司的業務來訪。/「這是老客戶的回饋金。」', '我什麼時候/買過遊艇？');
INSERT INTO visitor_data VALUES(15, 2, -12, 10, 8, '高爾夫球友來了。/「上次打賭輸的錢，記得吧？」', '願賭服輸……');
INSERT INTO visitor_data VALUES(16, 1, 18, 10, 9, '證券營業員來訪。/「您的股票分紅入帳了！」', '有錢人的煩惱/真是太棒了。');
INSERT INTO visitor_data VALUES(17, 1, 25, 2, 1, '路過的善心人士。/「年輕人，撐下去啊！」', '好人一生平安！/謝謝您！');
INSERT INTO visitor_data VALUES(18, 2, -6, 3, 1, '房東來敲門。/「屋頂的修理費，你出一半。」', '明明是你的房子……');
INSERT INTO visitor_data VALUES(19, 1, 7, 7, 3, '快遞送來一個箱子。/「網購的退款到了喔。」', '退款也算是/收入吧！');
INSERT INTO visitor_data VALUES(20, 2, -10, 10, 9, '管家來報告。/「老爺，昨晚的派對花太多了。」', '錢再多/也會被花光的……');

-- The wife's lines at home, by house level.
CREATE TABLE wife_talks_data(no integer primary key, talk text, level integer);
INSERT INTO wife_talks_data VALUES(1, '今天也要加油喔！', 1);
INSERT INTO wife_talks_data VALUES(2, '屋頂又在漏水了……/什麼時候才能搬家呢？', 1);
INSERT INTO wife_talks_data VALUES(3, '紙箱睡久了，/其實也還滿暖的。', 1);
INSERT INTO wife_talks_data VALUES(4, '晚餐只有泡麵喔。', 2);
INSERT INTO wife_talks_data VALUES(5, '隔壁又在煮咖哩了，/好香……', 2);
INSERT INTO wife_talks_data VALUES(6, '至少現在有門了呢。', 2);
INSERT INTO wife_talks_data VALUES(7, '這個月的電費/又要繳了……', 3);
INSERT INTO wife_talks_data VALUES(8, '你今天有去找工作嗎？', 3);
INSERT INTO wife_talks_data VALUES(9, '窗戶終於是玻璃的了！', 3);
INSERT INTO wife_talks_data VALUES(10, '冰箱裡還有一顆蛋，/我們分著吃吧。', 4);
INSERT INTO wife_talks_data VALUES(11, '別再去賽馬了喔，/我都知道的。', 4);
INSERT INTO wife_talks_data VALUES(12, '今天的菜市場/特價好多喔！', 4);
INSERT INTO wife_talks_data VALUES(13, '這個月的還款日快到了，/別忘了喔。', 5);
INSERT INTO wife_talks_data VALUES(14, '不要再去賭博了啦！', 5);
INSERT INTO wife_talks_data VALUES(15, '普通的生活，/其實也很幸福呢。', 5);
INSERT INTO wife_talks_data VALUES(16, '新家住起來真舒服！', 6);
INSERT INTO wife_talks_data VALUES(17, '終於有自己的餐桌了。', 6);
INSERT INTO wife_talks_data VALUES(18, '下次換台新電視吧？', 6);
INSERT INTO wife_talks_data VALUES(19, '這張椅子坐起來/好像有錢人喔。', 7);
INSERT INTO wife_talks_data VALUES(20, '我們也算是/有頭有臉的人了吧？', 7);
INSERT INTO wife_talks_data VALUES(21, '還是要記得存錢喔。', 7);
INSERT INTO wife_talks_data VALUES(22, '房子大到/要喊好大聲才聽得到。', 8);
INSERT INTO wife_talks_data VALUES(23, '金色的水龍頭/是不是太俗氣了？', 8);
INSERT INTO wife_talks_data VALUES(24, '你最近笑容變多了呢。', 8);
INSERT INTO wife_talks_data VALUES(25, '這張沙發比我們/以前的房子還大。', 9);
INSERT INTO wife_talks_data VALUES(26, '管家說晚餐是/松露燉飯喔。', 9);
INSERT INTO wife_talks_data VALUES(27, '有時候會想念/那碗泡麵呢。', 9);
INSERT INTO wife_talks_data VALUES(28, '從這裡看得到/整座城市耶！', 10);
INSERT INTO wife_talks_data VALUES(29, '游泳池的水/要不要換成香檳？', 10);
INSERT INTO wife_talks_data VALUES(30, '不管住在哪裡，/有你就好。', 10);

-- Story pages: level 0 the opening, 1 to 10 the ending of that house level, 91 to 93 game over.
-- part selects the story picture ("opening<part>.png", "level<level>_end_<part>.png"; a game-over story
-- always shows "gameover<level - 90>.png"); image_name is the portrait frame of the speaker, "0" for none.
CREATE TABLE ending_data(no integer primary key, level integer, part integer, image_name text, message text);
INSERT INTO ending_data VALUES(1, 0, 1, '0', '這是一個普通的男人，/和他普通的老婆的故事。');
INSERT INTO ending_data VALUES(2, 0, 1, 'level5_oyaji.png', '朋友說這是穩賺的生意，/我就當了他的保證人。');
INSERT INTO ending_data VALUES(3, 0, 2, '0', '然後，朋友就不見了。/只留下一張借據。');
INSERT INTO ending_data VALUES(4, 0, 2, 'level5_oyaji.png', '五萬元……/這要還到什麼時候啊！');
INSERT INTO ending_data VALUES(5, 0, 3, 'portrait_collector.png', '「每個星期的第七天，/我們會來收錢。」');
INSERT INTO ending_data VALUES(6, 0, 3, 'portrait_collector.png', '「還不出來的話……/嘿嘿，你懂的。」');
INSERT INTO ending_data VALUES(7, 0, 4, 'portrait_wife.png', '「別擔心，老公。/我會去打工幫忙的。」');
INSERT INTO ending_data VALUES(8, 0, 4, 'level5_oyaji.png', '老婆……/妳真是太好了。');
INSERT INTO ending_data VALUES(9, 0, 5, 'level5_oyaji.png', '好！從今天起，/我要努力把債還清！');
INSERT INTO ending_data VALUES(10, 0, 5, '0', '……順便去賭場/看一下就好。');
INSERT INTO ending_data VALUES(11, 1, 1, 'level1_oyaji.png', '債……還清了？/住在紙箱裡的我們，做到了！');
INSERT INTO ending_data VALUES(12, 1, 2, 'portrait_wife.png', '「雖然還是紙箱，/今晚的月亮特別圓呢。」');
INSERT INTO ending_data VALUES(13, 1, 3, '0', '從谷底爬上來的男人，/終於看見了一點點光。');
INSERT INTO ending_data VALUES(14, 1, 3, 'level1_oyaji.png', '下一次，/我一定要住進有屋頂的房子！');
INSERT INTO ending_data VALUES(15, 2, 1, 'level2_oyaji.png', '全部還清了！/鐵皮屋也有春天！');
INSERT INTO ending_data VALUES(16, 2, 2, 'portrait_wife.png', '「今天加一顆蛋，/慶祝一下吧！」');
INSERT INTO ending_data VALUES(17, 2, 3, '0', '一碗加蛋的泡麵，/是世界上最好吃的東西。');
INSERT INTO ending_data VALUES(18, 3, 1, 'level3_oyaji.png', '還清了！/小小的套房裡充滿了歡呼聲。');
INSERT INTO ending_data VALUES(19, 3, 2, 'portrait_collector.png', '「哼，算你厲害。/下次可沒這麼簡單。」');
INSERT INTO ending_data VALUES(20, 3, 3, 'portrait_wife.png', '「老公，你今天/看起來特別帥喔。」');
INSERT INTO ending_data VALUES(21, 4, 1, 'level4_oyaji.png', '債務清零！/破舊的公寓也變得可愛了。');
INSERT INTO ending_data VALUES(22, 4, 2, 'portrait_wife.png', '「我們去夜市/吃一頓好的吧！」');
INSERT INTO ending_data VALUES(23, 4, 3, '0', '那一晚，兩人吃了/十串烤香腸。');
INSERT INTO ending_data VALUES(24, 5, 1, 'level5_oyaji.png', '債務全部還清了！/平凡的日子回來了。');
INSERT INTO ending_data VALUES(25, 5, 2, 'portrait_wife.png', '「平凡就是幸福，/對吧？」');
INSERT INTO ending_data VALUES(26, 5, 3, 'level5_oyaji.png', '對啊。/……不過有錢一點更幸福。');
INSERT INTO ending_data VALUES(27, 6, 1, 'level6_oyaji.png', '還清了！/小康之家，名不虛傳！');
INSERT INTO ending_data VALUES(28, 6, 2, 'portrait_wife.png', '「我們去吃/吃到飽的餐廳吧！」');
INSERT INTO ending_data VALUES(29, 6, 3, '0', '兩人吃到/餐廳提早打烊。');
INSERT INTO ending_data VALUES(30, 7, 1, 'level7_oyaji.png', '債務還清！/坐在皮椅上的感覺真好。');
INSERT INTO ending_data VALUES(31, 7, 2, 'portrait_collector.png', '「老大，您最近/氣色真好啊。」');
INSERT INTO ending_data VALUES(32, 7, 3, 'level7_oyaji.png', '討債的人/居然對我鞠躬了！');
INSERT INTO ending_data VALUES(33, 8, 1, 'level8_oyaji.png', '還清了！/大宅院裡響起了鞭炮聲。');
INSERT INTO ending_data VALUES(34, 8, 2, 'portrait_wife.png', '「金色的馬桶，/是不是太誇張了？」');
INSERT INTO ending_data VALUES(35, 8, 3, 'level8_oyaji.png', '土豪就是要/誇張一點！');
INSERT INTO ending_data VALUES(36, 9, 1, 'level9_oyaji.png', '債務全清！/富豪的人生就是這麼簡單。');
INSERT INTO ending_data VALUES(37, 9, 2, 'portrait_wife.png', '「管家說，/慶功宴準備好了。」');
INSERT INTO ending_data VALUES(38, 9, 3, '0', '那一夜，香檳塔/高得看不到頂。');
INSERT INTO ending_data VALUES(39, 10, 1, 'level10_oyaji.png', '還清了……/住進豪宅的我們，再也不用為錢煩惱了。');
INSERT INTO ending_data VALUES(40, 10, 2, 'portrait_wife.png', '「老公，還記得/那個紙箱嗎？」');
INSERT INTO ending_data VALUES(41, 10, 2, 'level10_oyaji.png', '當然記得。/那是我們的起點。');
INSERT INTO ending_data VALUES(42, 10, 3, '0', '欠債的男人，/成了城裡最有錢的男人。');
INSERT INTO ending_data VALUES(43, 10, 3, 'level10_oyaji.png', '……所以，/再去賭場玩一把吧？');
INSERT INTO ending_data VALUES(44, 91, 1, 'portrait_collector.png', '「房子收走了。/你什麼都沒有了。」');
INSERT INTO ending_data VALUES(45, 91, 1, 'level1_oyaji.png', '家裡什麼都沒有了……/一切從頭開始吧。');
INSERT INTO ending_data VALUES(46, 92, 1, 'portrait_wife.png', '「我先回娘家了。/等你重新站起來喔。」');
INSERT INTO ending_data VALUES(47, 92, 1, 'level1_oyaji.png', '老婆……/我一定會去接妳的！');
INSERT INTO ending_data VALUES(48, 93, 1, '0', '男人被帶去了/遠洋漁船。');
INSERT INTO ending_data VALUES(49, 93, 1, 'level1_oyaji.png', '三個月後……/我又回來了！這次一定要還清！');

-- Walk talks (loaded by nothing at present).
CREATE TABLE walk_talk_data(no integer primary key, level integer, target integer, message text, money integer);
INSERT INTO walk_talk_data VALUES(1, 1, 1, '路上撿到了一些零錢。', 100);
INSERT INTO walk_talk_data VALUES(2, 2, 1, '幫人搬家賺了點外快。', 500);
INSERT INTO walk_talk_data VALUES(3, 3, 2, '不小心弄丟了錢包……', -300);

-- Race horses: level selects the odds (2 the longest, 10 the shortest), race the race the horse runs in.
-- Race 1 runs exactly its eight horses, with 天不應 alone at the top level: the first race's tutorial
-- tells the player to bet on him as the favourite. A "ー" in a name is written "|" on the vertical card.
CREATE TABLE horse_data(no integer primary key, name text, level integer, race integer);
INSERT INTO horse_data VALUES(1, '疾風號', 8, 1);
INSERT INTO horse_data VALUES(2, '閃電王', 7, 1);
INSERT INTO horse_data VALUES(3, '烏龜丸', 2, 1);
INSERT INTO horse_data VALUES(4, '幸運星', 5, 1);
INSERT INTO horse_data VALUES(5, '天不應', 10, 1);
INSERT INTO horse_data VALUES(6, '咻ー號', 6, 1);
INSERT INTO horse_data VALUES(7, '吃飽睡', 3, 1);
INSERT INTO horse_data VALUES(8, '欠債王', 4, 1);
INSERT INTO horse_data VALUES(11, '黑旋風', 10, 2);
INSERT INTO horse_data VALUES(12, '赤兔', 9, 2);
INSERT INTO horse_data VALUES(13, '小白', 3, 2);
INSERT INTO horse_data VALUES(14, '夢想家', 6, 2);
INSERT INTO horse_data VALUES(15, '不死鳥', 4, 2);
INSERT INTO horse_data VALUES(16, '哞ー哞ー', 2, 2);
INSERT INTO horse_data VALUES(17, '月光仙子', 8, 2);
INSERT INTO horse_data VALUES(18, '跑不動', 5, 2);
INSERT INTO horse_data VALUES(19, '薪水小偷', 7, 2);
INSERT INTO horse_data VALUES(20, '再一次', 9, 2);
INSERT INTO horse_data VALUES(21, '天下無雙', 10, 3);
INSERT INTO horse_data VALUES(22, '富豪之星', 9, 3);
INSERT INTO horse_data VALUES(23, '黃金戰車', 8, 3);
INSERT INTO horse_data VALUES(24, '一夜致富', 7, 3);
INSERT INTO horse_data VALUES(25, '還錢大王', 6, 3);
INSERT INTO horse_data VALUES(26, '拉ー麵', 5, 3);
INSERT INTO horse_data VALUES(27, '賽博龍', 4, 3);
INSERT INTO horse_data VALUES(28, '龍捲風', 3, 3);
INSERT INTO horse_data VALUES(29, '慢慢來', 2, 3);
INSERT INTO horse_data VALUES(30, '最後希望', 10, 3);

-- The wife's jobs: one per house level; min is the duration in minutes, money the pay the work screen
-- shows (an eighth of the level's monthly instalment, rounded down to hundreds).
CREATE TABLE work_data(no integer primary key, name text, level integer, min integer, money integer);
INSERT INTO work_data VALUES(1, '發傳單', 1, 10, 300);
INSERT INTO work_data VALUES(2, '撿資源回收', 2, 20, 600);
INSERT INTO work_data VALUES(3, '便利商店店員', 3, 30, 1100);
INSERT INTO work_data VALUES(4, '餐廳洗碗', 4, 45, 1800);
INSERT INTO work_data VALUES(5, '超市收銀員', 5, 60, 3100);
INSERT INTO work_data VALUES(6, '家教老師', 6, 90, 4300);
INSERT INTO work_data VALUES(7, '保險業務員', 7, 120, 6200);
INSERT INTO work_data VALUES(8, '花藝設計師', 8, 150, 8700);
INSERT INTO work_data VALUES(9, '貴婦下午茶主持人', 9, 180, 12500);
INSERT INTO work_data VALUES(10, '慈善晚會董事', 10, 240, 18700);

-- Cabaret hostesses (19 columns): level is the club (1 金絲雀, 2 夜鶯, 3 SWAN), item_no the reward
-- item, like*_no her first, second and third favourite among the first nine gifts of her club. The nine
-- hostesses give the nine reward items. In club 1 the second favourite costs at most 3,000: the gift
-- tutorial lets a new player give only that gift.
CREATE TABLE kyaba_data(no integer primary key, name text, blood text, zensyoku text, seikaku text,
  comment text, welcome1 text, welcome2 text, welcome3 text, present_comment text, lime text,
  lime_thanks text, lime_eigyo text, level integer, item_no integer, mitsugi_money integer,
  like1st_no integer, like2nd_no integer, like3rd_no integer);
INSERT INTO kyaba_data VALUES(1, '小雪', 'A', '護理師', '溫柔體貼', '喜歡安靜地聊天。/累了就來找我吧！',
  '歡迎光臨～/今天辛苦了。', '你來啦！/好想你喔。', '今天也來看我了呢！', '這個護身符給你，/賽馬時會保佑你喔。',
  '昨天謝謝你的禮物！/今天也會來嗎？', '謝謝你一直照顧我！/下次換我請你喝茶。', '好久沒見到你了……/有空來店裡坐坐吧。',
  1, 101, 30000, 4, 1, 7);
INSERT INTO kyaba_data VALUES(2, '美美', 'O', '空服員', '活潑開朗', '最喜歡唱歌了！/麥克風交給我吧！',
  '歡迎～快坐下吧！', '等你好久了！', '今天要喝什麼？/我請客……開玩笑的！', '送你我最愛的口紅，/拉霸的時候親一下它！',
  '昨晚唱得好開心！/喉嚨還有點啞呢。', '收到你的禮物了，/我要把它帶去飛行！', '最近很忙嗎？/我在等你喔。',
  1, 201, 30000, 5, 2, 8);
INSERT INTO kyaba_data VALUES(3, '莉莉', 'B', '模特兒', '有點高傲', '想要我開心的話，/可得拿出誠意。',
  '哼，你來了。', '今天穿得還不錯嘛。', '別讓我等太久喔。', '這枚戒指借你戴，/開獎時可要中喔。',
  '昨天的禮物/還算不錯。', '下次也要/這麼用心喔。', '你是不是/把我忘了？',
  1, 301, 30000, 9, 3, 6);
INSERT INTO kyaba_data VALUES(4, '薰', 'AB', '大學生', '害羞認真', '白天還在讀書，/請多多包涵。',
  '歡、歡迎光臨……', '你又來了呢。/我好高興。', '今天也請多指教。', '這個髮夾……/送給你，賽馬時用吧。',
  '昨天真的/很謝謝你。', '我會努力/念書的！', '期末考結束了，/好想見你……',
  2, 102, 80000, 13, 11, 16);
INSERT INTO kyaba_data VALUES(5, '金金', 'O', '銀行行員', '精打細算', '錢的事情問我就對了。/利息我也會算喔。',
  '歡迎光臨，/今天的預算是多少？', '又見面了，/你的存款還好嗎？', '來，先對一下帳。', '這枚黃金硬幣給你，/拉霸時會帶來財運！',
  '昨天的消費/我都記下來了。', '謝謝惠顧，/你的信用很好喔。', '帳戶很久沒動了，/要不要來存一下？',
  2, 202, 80000, 17, 10, 14);
INSERT INTO kyaba_data VALUES(6, '星奈', 'A', '占卜師', '神秘兮兮', '我看得見你的未來。/……大概啦。',
  '我就知道你今天會來。', '水晶球說/你會點香檳。', '坐吧，星星都排好了。', '這顆水晶球給你，/開獎前摸一摸它。',
  '昨天的星象/對你很有利喔。', '謝謝你，/你的運勢上升了！', '星星告訴我，/你該來看我了。',
  2, 302, 80000, 18, 12, 15);
INSERT INTO kyaba_data VALUES(7, '麗華', 'B', '女騎師', '豪爽大方', '騎馬我可是專業的！/跟我聊賽馬吧。',
  '喔！冠軍來了！', '今天的馬場/風很舒服喔。', '來，乾一杯！', '這個馬蹄鐵是我的寶貝，/保證你的馬跑進前三！',
  '昨天喝得真痛快！', '謝啦！/下次一起去看比賽！', '好久沒看到你，/是不是輸到不敢來了？',
  3, 103, 200000, 22, 20, 25);
INSERT INTO kyaba_data VALUES(8, '七海', 'AB', '賭場荷官', '冷靜沉著', '我發的牌，/從來不會錯。',
  '歡迎光臨，/請下注。', '今天的手氣/看起來不錯喔。', '莊家在等你呢。', '送你幸運七，/拉霸機會對你笑的。',
  '昨天的賭局/你贏了我的心。', '謝謝，/這份禮物我收下了。', '牌桌已經/冷了好幾天了。',
  3, 203, 200000, 26, 19, 23);
INSERT INTO kyaba_data VALUES(9, '女神', 'O', '不能說的祕密', '高貴優雅', '能見到我，/是你的福氣喔。',
  '歡迎，凡人。', '你又來朝拜了呢。', '今天也帶了供品嗎？', '賜予你女神的祝福，/開獎時會發光的。',
  '昨天的供品/本女神很滿意。', '嗯，/你的誠意我收到了。', '信徒啊，/你最近不太虔誠喔。',
  3, 303, 200000, 27, 21, 24);

-- Gift goods sold at the clubs: nine for each club, numbered in the order of the gift menu.
CREATE TABLE kyaba_goods_data(no integer primary key, name text, level integer, price integer);
INSERT INTO kyaba_goods_data VALUES(1, '棒棒糖', 1, 1000);
INSERT INTO kyaba_goods_data VALUES(2, '珍珠奶茶', 1, 2000);
INSERT INTO kyaba_goods_data VALUES(3, '玫瑰花', 1, 3000);
INSERT INTO kyaba_goods_data VALUES(4, '花束', 1, 5000);
INSERT INTO kyaba_goods_data VALUES(5, '草莓蛋糕', 1, 8000);
INSERT INTO kyaba_goods_data VALUES(6, '香水', 1, 10000);
INSERT INTO kyaba_goods_data VALUES(7, '香檳', 1, 15000);
INSERT INTO kyaba_goods_data VALUES(8, '絲巾', 1, 20000);
INSERT INTO kyaba_goods_data VALUES(9, '名牌包', 1, 30000);
INSERT INTO kyaba_goods_data VALUES(10, '高級巧克力', 2, 5000);
INSERT INTO kyaba_goods_data VALUES(11, '泰迪熊', 2, 8000);
INSERT INTO kyaba_goods_data VALUES(12, '高級紅酒', 2, 15000);
INSERT INTO kyaba_goods_data VALUES(13, '珍珠耳環', 2, 25000);
INSERT INTO kyaba_goods_data VALUES(14, '水晶高跟鞋', 2, 40000);
INSERT INTO kyaba_goods_data VALUES(15, '名牌手錶', 2, 60000);
INSERT INTO kyaba_goods_data VALUES(16, '皮草大衣', 2, 80000);
INSERT INTO kyaba_goods_data VALUES(17, '金條', 2, 120000);
INSERT INTO kyaba_goods_data VALUES(18, '鑽石項鍊', 2, 200000);
INSERT INTO kyaba_goods_data VALUES(19, '頂級香檳塔', 3, 30000);
INSERT INTO kyaba_goods_data VALUES(20, '純種小馬', 3, 50000);
INSERT INTO kyaba_goods_data VALUES(21, '跑車模型', 3, 80000);
INSERT INTO kyaba_goods_data VALUES(22, '賽馬一匹', 3, 150000);
INSERT INTO kyaba_goods_data VALUES(23, '賭場籌碼一箱', 3, 250000);
INSERT INTO kyaba_goods_data VALUES(24, '黃金神像', 3, 400000);
INSERT INTO kyaba_goods_data VALUES(25, '真的跑車', 3, 600000);
INSERT INTO kyaba_goods_data VALUES(26, '私人遊艇', 3, 800000);
INSERT INTO kyaba_goods_data VALUES(27, '一座小島', 3, 1000000);

-- Chat lines of a hostess.
CREATE TABLE kyaba_talk_data(no integer primary key, talk text, kyabano integer);
INSERT INTO kyaba_talk_data VALUES(1, '你平常都做什麼工作呢？', 1);
INSERT INTO kyaba_talk_data VALUES(2, '最近天氣好冷喔。/要注意身體喔。', 1);
INSERT INTO kyaba_talk_data VALUES(3, '量一下血壓吧？/……開玩笑的啦。', 1);
INSERT INTO kyaba_talk_data VALUES(4, '我們來唱歌吧！', 2);
INSERT INTO kyaba_talk_data VALUES(5, '各位旅客，/本店即將起飛～', 2);
INSERT INTO kyaba_talk_data VALUES(6, '你喜歡哪個國家？/我全部都飛過喔！', 2);
INSERT INTO kyaba_talk_data VALUES(7, '這杯酒還不錯。', 3);
INSERT INTO kyaba_talk_data VALUES(8, '你知道我拍過/雜誌封面嗎？', 3);
INSERT INTO kyaba_talk_data VALUES(9, '你的領帶/歪了喔。', 3);
INSERT INTO kyaba_talk_data VALUES(10, '我、我不太會聊天……', 4);
INSERT INTO kyaba_talk_data VALUES(11, '明天有報告要交，/可是好想多陪你一下。', 4);
INSERT INTO kyaba_talk_data VALUES(12, '你以前念什麼科系？', 4);
INSERT INTO kyaba_talk_data VALUES(13, '這杯酒的成本/大概是售價的一成喔。', 5);
INSERT INTO kyaba_talk_data VALUES(14, '複利是世界上/最可怕的力量。', 5);
INSERT INTO kyaba_talk_data VALUES(15, '你的債……/要不要我幫你算算？', 5);
INSERT INTO kyaba_talk_data VALUES(16, '你的幸運色是/金色喔。', 6);
INSERT INTO kyaba_talk_data VALUES(17, '今天不適合賽馬，/適合陪我。', 6);
INSERT INTO kyaba_talk_data VALUES(18, '我看見了……/你會點第二瓶。', 6);
INSERT INTO kyaba_talk_data VALUES(19, '賽馬看的是/馬的眼神！', 7);
INSERT INTO kyaba_talk_data VALUES(20, '我以前騎的馬/叫做「天不應」喔。', 7);
INSERT INTO kyaba_talk_data VALUES(21, '再來一杯！/今晚不醉不歸！', 7);
INSERT INTO kyaba_talk_data VALUES(22, '莊家永遠不會輸。/你知道的吧？', 8);
INSERT INTO kyaba_talk_data VALUES(23, '要不要賭一把？/賭我今天的心情。', 8);
INSERT INTO kyaba_talk_data VALUES(24, '你的撲克臉/還差得遠呢。', 8);
INSERT INTO kyaba_talk_data VALUES(25, '凡人的煩惱/真是可愛呢。', 9);
INSERT INTO kyaba_talk_data VALUES(26, '本女神今天/心情不錯喔。', 9);
INSERT INTO kyaba_talk_data VALUES(27, '供品的等級/決定祝福的等級。', 9);

-- Thank-you lines of a hostess, by thanks level 1 to 5 (column 1 is not read): 1 and 2 for any gift,
-- 3, 4 and 5 for her third, second and first favourite.
CREATE TABLE kyaba_thanks_data(no integer primary key, thanks_no integer, talk text, kyabano integer,
  thanks_level integer);
INSERT INTO kyaba_thanks_data VALUES(1, 1, '謝謝你！', 1, 1);
INSERT INTO kyaba_thanks_data VALUES(2, 2, '好貼心喔，/謝謝你！', 1, 2);
INSERT INTO kyaba_thanks_data VALUES(3, 3, '哇，是我喜歡的！', 1, 3);
INSERT INTO kyaba_thanks_data VALUES(4, 4, '你怎麼知道/我想要這個？', 1, 4);
INSERT INTO kyaba_thanks_data VALUES(5, 5, '這是我最想要的！/我會好好珍惜的！', 1, 5);
INSERT INTO kyaba_thanks_data VALUES(6, 1, '謝啦～', 2, 1);
INSERT INTO kyaba_thanks_data VALUES(7, 2, '你最好了！', 2, 2);
INSERT INTO kyaba_thanks_data VALUES(8, 3, '耶！/我要唱一首歌送你！', 2, 3);
INSERT INTO kyaba_thanks_data VALUES(9, 4, '太棒了！/開心到要起飛了！', 2, 4);
INSERT INTO kyaba_thanks_data VALUES(10, 5, '最愛你了！/頭等艙的那種愛！', 2, 5);
INSERT INTO kyaba_thanks_data VALUES(11, 1, '還可以。', 3, 1);
INSERT INTO kyaba_thanks_data VALUES(12, 2, '嗯，收下了。', 3, 2);
INSERT INTO kyaba_thanks_data VALUES(13, 3, '品味/還不算太差嘛。', 3, 3);
INSERT INTO kyaba_thanks_data VALUES(14, 4, '……有點開心。/只有一點點喔！', 3, 4);
INSERT INTO kyaba_thanks_data VALUES(15, 5, '這、這個……/謝謝你，真的。', 3, 5);
INSERT INTO kyaba_thanks_data VALUES(16, 1, '謝、謝謝……', 4, 1);
INSERT INTO kyaba_thanks_data VALUES(17, 2, '我可以收下嗎？', 4, 2);
INSERT INTO kyaba_thanks_data VALUES(18, 3, '好可愛！/謝謝你！', 4, 3);
INSERT INTO kyaba_thanks_data VALUES(19, 4, '我會把它/放在書桌上的！', 4, 4);
INSERT INTO kyaba_thanks_data VALUES(20, 5, '我、我好高興……/眼淚都要掉下來了。', 4, 5);
INSERT INTO kyaba_thanks_data VALUES(21, 1, '收到，入帳了。', 5, 1);
INSERT INTO kyaba_thanks_data VALUES(22, 2, '謝謝，/這筆我記下了。', 5, 2);
INSERT INTO kyaba_thanks_data VALUES(23, 3, '投資報酬率/很不錯喔！', 5, 3);
INSERT INTO kyaba_thanks_data VALUES(24, 4, '你的信用評等/升級了！', 5, 4);
INSERT INTO kyaba_thanks_data VALUES(25, 5, '這是無價的！/……我算過了，真的無價。', 5, 5);
INSERT INTO kyaba_thanks_data VALUES(26, 1, '嗯，星星說謝謝。', 6, 1);
INSERT INTO kyaba_thanks_data VALUES(27, 2, '這是命中注定的禮物。', 6, 2);
INSERT INTO kyaba_thanks_data VALUES(28, 3, '跟我的預言/一模一樣！', 6, 3);
INSERT INTO kyaba_thanks_data VALUES(29, 4, '水晶球都/亮起來了！', 6, 4);
INSERT INTO kyaba_thanks_data VALUES(30, 5, '這連我都/沒預料到！謝謝你！', 6, 5);
INSERT INTO kyaba_thanks_data VALUES(31, 1, '謝啦，兄弟！', 7, 1);
INSERT INTO kyaba_thanks_data VALUES(32, 2, '好！乾杯！', 7, 2);
INSERT INTO kyaba_thanks_data VALUES(33, 3, '懂我！/你真的懂我！', 7, 3);
INSERT INTO kyaba_thanks_data VALUES(34, 4, '這是冠軍級的禮物！', 7, 4);
INSERT INTO kyaba_thanks_data VALUES(35, 5, '我要騎著它/繞場一週！', 7, 5);
INSERT INTO kyaba_thanks_data VALUES(36, 1, '收下了。', 8, 1);
INSERT INTO kyaba_thanks_data VALUES(37, 2, '不錯的一手。', 8, 2);
INSERT INTO kyaba_thanks_data VALUES(38, 3, '你贏了這一局。', 8, 3);
INSERT INTO kyaba_thanks_data VALUES(39, 4, '同花順等級的/禮物呢。', 8, 4);
INSERT INTO kyaba_thanks_data VALUES(40, 5, '大獎！/莊家認輸了。', 8, 5);
INSERT INTO kyaba_thanks_data VALUES(41, 1, '本女神收下了。', 9, 1);
INSERT INTO kyaba_thanks_data VALUES(42, 2, '嗯，尚可。', 9, 2);
INSERT INTO kyaba_thanks_data VALUES(43, 3, '凡人之中/算是有品味的。', 9, 3);
INSERT INTO kyaba_thanks_data VALUES(44, 4, '本女神/龍心大悅！', 9, 4);
INSERT INTO kyaba_thanks_data VALUES(45, 5, '就連天界/也沒有這種好東西！', 9, 5);

-- The item catalogue: below 100 the shop's items, above 100 the hostesses' rewards (101 to 103 for the
-- races, 201 to 203 for the slot machine, 301 to 303 for the lottery draw).
CREATE TABLE item_data(no integer primary key, name text, detail text);
INSERT INTO item_data VALUES(1, '時光沙漏', '還款日當天使用。/多給你一天的時間。');
INSERT INTO item_data VALUES(2, '招財貓', '在家裡使用。/接下來的三位訪客都會帶來好運。');
INSERT INTO item_data VALUES(3, '賽馬入場券', '可以參加一次/尚未開放的比賽。');
INSERT INTO item_data VALUES(4, '加倍馬票', '賽馬時使用。/這一場的賠率變成兩倍。');
INSERT INTO item_data VALUES(5, '加薪券', '打工結束時使用。/老婆這次的薪水變成兩倍。');
INSERT INTO item_data VALUES(101, '小雪的護身符', '賽馬時使用。/你選的馬稍微容易贏。');
INSERT INTO item_data VALUES(102, '薰的髮夾', '賽馬時使用。/你選的馬比較容易贏。');
INSERT INTO item_data VALUES(103, '幸運馬蹄鐵', '賽馬時使用。/你選的馬非常容易贏。');
INSERT INTO item_data VALUES(201, '美美的口紅', '拉霸機使用。/稍微容易中獎。');
INSERT INTO item_data VALUES(202, '黃金硬幣', '拉霸機使用。/比較容易中獎。');
INSERT INTO item_data VALUES(203, '幸運七', '拉霸機使用。/非常容易中獎。');
INSERT INTO item_data VALUES(301, '莉莉的戒指', '開獎時使用。/個位數比較容易對中。');
INSERT INTO item_data VALUES(302, '水晶球', '開獎時使用。/後兩位數比較容易對中。');
INSERT INTO item_data VALUES(303, '女神的祝福', '開獎時使用。/後三位數比較容易對中。');

-- Dropped items (loaded by nothing at present).
CREATE TABLE otoshimono_data(no integer primary key, area integer, kind integer, message text, type integer,
  item integer);
INSERT INTO otoshimono_data VALUES(1, 1, 1, '地上有一枚硬幣。/撿起來吧！', 1, 0);
INSERT INTO otoshimono_data VALUES(2, 1, 2, '草叢裡有個東西在發光……', 2, 101);
INSERT INTO otoshimono_data VALUES(3, 2, 1, '長椅下有一張彩券。', 1, 0);

COMMIT;
