<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>avgcost::CostChangeTab</name>
    <message>
        <source>new average cost 0 with stock on hand</source>
        <translation>新平均成本為 0 但仍有庫存</translation>
    </message>
    <message>
        <source>negative stock on hand</source>
        <translation>庫存為負數</translation>
    </message>
    <message>
        <source>average cost changed by more than %1 %</source>
        <translation>平均成本變動超過 %1%</translation>
    </message>
    <message>
        <source>Needs &amp;attention</source>
        <translation>需注意(&amp;A)</translation>
    </message>
    <message>
        <source>Show only the products whose new average cost is 0 with stock on hand, whose stock is negative, or whose average cost changed by more than the share beside</source>
        <translation>只列出新平均成本為 0 但仍有庫存、庫存為負數，或平均成本變動超過右側比例的商品</translation>
    </message>
    <message>
        <source>A change of the average cost beyond this share of the old one needs attention</source>
        <translation>平均成本變動超過原平均成本的此比例者列為需注意</translation>
    </message>
    <message>
        <source>Needs &amp;attention (%1)</source>
        <translation>需注意 (%1)(&amp;A)</translation>
    </message>
    <message>
        <source>Cost changes (%1 need attention)</source>
        <translation>成本變動 (需注意 %1)</translation>
    </message>
    <message>
        <source>The list shows %1 of %2 products. Save only the rows shown?</source>
        <translation>清單只顯示 %2 件商品中的 %1 件。只儲存顯示的列嗎？</translation>
    </message>
    <message>
        <source>Only the rows &amp;shown</source>
        <translation>只存顯示的列(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Every row</source>
        <translation>全部列(&amp;E)</translation>
    </message>
    <message>
        <source>reset %1, failed %2, changed by more than 1 %: %3, total stock value change: %4</source>
        <translation>重置 %1 項，失敗 %2 項，成本變動超過 1% 者 %3 項，庫存金額變動合計 %4</translation>
    </message>
    <message>
        <source>last run: </source>
        <translation>上次執行：</translation>
    </message>
    <message>
        <source>report kept: %1</source>
        <translation>報告已保存：%1</translation>
    </message>
    <message>
        <source>report not kept: %1</source>
        <translation>報告未保存：%1</translation>
    </message>
    <message>
        <source>Show only the failed products</source>
        <translation>只列出失敗的商品</translation>
    </message>
    <message>
        <source>Open the folder of the logs and kept reports</source>
        <translation>開啟記錄檔與保存報告的資料夾</translation>
    </message>
    <message>
        <source>Copy the selected rows</source>
        <translation>複製選取列</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>The folder could not be opened:
%1</source>
        <translation>無法開啟資料夾：
%1</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>no movement</source>
        <translation>無異動</translation>
    </message>
    <message>
        <source>no run yet</source>
        <translation>尚未執行重置</translation>
    </message>
    <message>
        <source>Sa&amp;ve CSV...</source>
        <translation>另存 CSV(&amp;V)...</translation>
    </message>
    <message>
        <source>Failed &amp;only</source>
        <translation>只顯示失敗(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Logs folder</source>
        <translation>記錄資料夾(&amp;L)</translation>
    </message>
    <message>
        <source>Failed &amp;only (%1)</source>
        <translation>只顯示失敗 (%1)(&amp;O)</translation>
    </message>
    <message>
        <source>%1 could not be written:
%2</source>
        <translation>無法寫入 %1
%2</translation>
    </message>
    <message>
        <source>Save the cost changes</source>
        <translation>另存成本變動</translation>
    </message>
    <message>
        <source>preview, not written</source>
        <translation>預覽，未寫入</translation>
    </message>
    <message>
        <source>preview, nothing written: would reset %1, failed %2, would change by more than 1 %: %3, stock value change if written: %4</source>
        <translation>預覽，未寫入任何資料：可重置 %1 項，失敗 %2 項，成本將變動超過 1% 者 %3 項，寫入後庫存金額變動合計 %4</translation>
    </message>
    <message>
        <source>Only the products that need attention for this reason</source>
        <translation>只列出因此原因需注意的商品</translation>
    </message>
    <message>
        <source>every reason (%1)</source>
        <translation>所有原因 (%1)</translation>
    </message>
</context>
<context>
    <name>avgcost::MaskedDateEdit</name>
    <message>
        <source>Enter the four digits of the year, or clear the date.</source>
        <translation>請輸入完整的四位數年份，或清除日期。</translation>
    </message>
</context>
<context>
    <name>avgcost::OperatorTexts</name>
    <message>
        <source>The product master's update was refused</source>
        <translation>更新商品主檔被拒</translation>
    </message>
    <message>
        <source>The purchase line's update was refused</source>
        <translation>更新進貨明細被拒</translation>
    </message>
    <message>
        <source>The assembly line's update was refused</source>
        <translation>更新組合明細被拒</translation>
    </message>
    <message>
        <source>The history cost's write was refused</source>
        <translation>寫入歷史成本被拒</translation>
    </message>
    <message>
        <source>The daily average's write was refused</source>
        <translation>寫入每日平均成本被拒</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>details: %1</source>
        <translation>詳細：%1</translation>
    </message>
    <message>
        <source>the cost %1 is beyond the range of %2</source>
        <translation>成本 %1 超出 %2 的範圍</translation>
    </message>
    <message>
        <source>the date is %1 long; %2 holds %3</source>
        <translation>日期長 %1；%2 只容納 %3</translation>
    </message>
    <message>
        <source>the product id is %1 long; %2 holds %3</source>
        <translation>商品編號長 %1；%2 只容納 %3</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>位元組</translation>
    </message>
    <message>
        <source>characters</source>
        <translation>個字</translation>
    </message>
    <message>
        <source>%1: calculated, waiting to be written...</source>
        <translation>%1：已計算，等待寫入資料庫...</translation>
    </message>
    <message>
        <source>%1: failed; its error follows</source>
        <translation>%1：失敗，錯誤隨後列出</translation>
    </message>
    <message>
        <source>the variable AVGCOST_DATABASE</source>
        <translation>環境變數 AVGCOST_DATABASE</translation>
    </message>
    <message>
        <source>the Database line of %1</source>
        <translation>%1 的 Database 設定</translation>
    </message>
    <message>
        <source>No product selected: no stocked product has the id &quot;%1&quot;. Nothing was reset.</source>
        <translation>未選到任何商品：沒有商品編號為「%1」的庫存商品。未重置任何商品。</translation>
    </message>
    <message>
        <source>No product selected: no product is marked as stocked. Nothing was reset.</source>
        <translation>未選到任何商品：沒有標示為庫存的商品。未重置任何商品。</translation>
    </message>
    <message>
        <source>No product selected: no product changed on or after the specified date %1. Nothing was reset; clear the date for a full run, or enter an earlier one.</source>
        <translation>未選到任何商品：指定日期 %1 以後沒有異動的商品。未重置任何商品；請取消指定日期以全部重置，或輸入較早的日期。</translation>
    </message>
    <message>
        <source>No product selected: no product was bought or returned on or after the specified date %1. Nothing was reset; clear the date for a full run, or enter an earlier one.</source>
        <translation>未選到任何商品：指定日期 %1 以後沒有進貨或退貨的商品。未重置任何商品；請取消指定日期以全部重置，或輸入較早的日期。</translation>
    </message>
    <message>
        <source>no product selected</source>
        <translation>未選到任何商品</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>資料未做任何變更。</translation>
    </message>
    <message>
        <source>The connection settings could not be read. Correct connections.ini in the suite folder (%1), or name the database in the variable AVGCOST_DATABASE, and try again. %2</source>
        <translation>無法讀取連線設定。請修正系統資料夾中的 connections.ini（%1），或以環境變數 AVGCOST_DATABASE 指定資料庫，然後再試一次。%2</translation>
    </message>
    <message>
        <source>The database %1 is not the suite's database (missing: %2). Its path comes from %3: check that it names the suite's database. %4</source>
        <translation>資料庫 %1 不是本系統的資料庫（缺少：%2）。其路徑來自 %3：請確認它指向本系統的資料庫。%4</translation>
    </message>
    <message>
        <source>table %1</source>
        <translation>資料表 %1</translation>
    </message>
    <message>
        <source>column %1</source>
        <translation>欄位 %1</translation>
    </message>
    <message>
        <source>trigger %1</source>
        <translation>觸發程序 %1</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Another average cost reset is running on the database %1. Try again when it has finished. %2</source>
        <translation>另一個平均成本重置作業正在資料庫 %1 上執行。請待其結束後再試。%2</translation>
    </message>
    <message>
        <source>Another program has the database %1 open, and an embedded database serves one program at a time. Close that program (or the other reset) and try again. %2</source>
        <translation>另一個程式正開啟資料庫 %1，而內嵌模式的資料庫一次只能由一個程式使用。請關閉該程式（或另一個重置作業）後再試。%2</translation>
    </message>
    <message>
        <source>The database %1 could not be opened. Its path comes from %2: check that the database exists and can be reached, or correct the path there, and try again. %3</source>
        <translation>無法開啟資料庫 %1。其路徑來自%2：請確認資料庫存在且可連線，或修正該處的路徑，然後再試一次。%3</translation>
    </message>
    <message>
        <source>The connection to the database %1 was lost. Check that the database can be reached and run the reset again.</source>
        <translation>與資料庫 %1 的連線中斷。請確認資料庫可連線後，再執行一次重置。</translation>
    </message>
    <message>
        <source>The database refused the run: %1
The details name the statement it refused.</source>
        <translation>資料庫拒絕了本次重置：%1
被拒絕的指令見詳細資料。</translation>
    </message>
    <message>
        <source>The run ended with an unknown error.</source>
        <translation>重置作業因不明錯誤而結束。</translation>
    </message>
    <message>
        <source>stopped after %1 of %2 products</source>
        <translation>已停止：%2 件商品中已處理 %1 件</translation>
    </message>
    <message>
        <source>connection lost after %1 of %2 products</source>
        <translation>連線中斷：%2 件商品中已處理 %1 件</translation>
    </message>
    <message>
        <source>stopped before the first product</source>
        <translation>已在第一件商品之前停止</translation>
    </message>
    <message>
        <source>The connection to the database was lost.</source>
        <translation>與資料庫的連線中斷。</translation>
    </message>
    <message>
        <source>product %1</source>
        <translation>商品 %1</translation>
    </message>
    <message>
        <source>changed products since %1</source>
        <translation>%1 以後的異動商品</translation>
    </message>
    <message>
        <source>products bought or returned since %1</source>
        <translation>%1 以後的進退商品</translation>
    </message>
    <message>
        <source>every stocked product (full run)</source>
        <translation>全部庫存商品（全部重置）</translation>
    </message>
    <message>
        <source>, stocktake %1</source>
        <translation>，盤點日期 %1</translation>
    </message>
    <message>
        <source>, history rewritten</source>
        <translation>，歷史更動：是</translation>
    </message>
    <message>
        <source>, history kept</source>
        <translation>，歷史更動：否</translation>
    </message>
    <message>
        <source>, mode add</source>
        <translation>，模式：add</translation>
    </message>
    <message>
        <source>, mode general</source>
        <translation>，模式：一般</translation>
    </message>
    <message>
        <source>, preview</source>
        <translation>，預覽</translation>
    </message>
    <message>
        <source>Run options: %1</source>
        <translation>本次條件：%1</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>connection lost</source>
        <translation>連線中斷</translation>
    </message>
    <message>
        <source>Run ended: %1, %2 of %3 products walked, %4 failed, in %5</source>
        <translation>執行結束：%1，已處理 %2 / %3 件商品，失敗 %4 件，耗時 %5</translation>
    </message>
    <message>
        <source>The run was stopped: %1 products were reset and keep their new cost, %2 kept their old cost. No run record was written. Run a full reset (without a specified date) to bring every product's cost up to date.</source>
        <translation>重置已停止：%1 件商品已重置並保留新成本，%2 件商品仍是原成本。未寫入執行紀錄。請再執行一次全部重置（不指定日期），使所有商品的成本更新。</translation>
    </message>
    <message>
        <source>%1: calculated (preview, nothing is written)</source>
        <translation>%1：已計算（預覽，不寫入）</translation>
    </message>
    <message>
        <source>%1 previewing..</source>
        <translation>%1預覽中..</translation>
    </message>
    <message>
        <source>%1 preview OK..%2</source>
        <translation>%1預覽OK..%2</translation>
    </message>
    <message>
        <source>Preview ended: %1, %2 of %3 products calculated, %4 failed, nothing written, in %5</source>
        <translation>預覽結束：%1，已計算 %2 / %3 件商品，失敗 %4 件，未寫入任何資料，耗時 %5</translation>
    </message>
</context>
<context>
    <name>avgcost::ProductCostChart</name>
    <message>
        <source>%1  %2 %3
quantity %4, on hand %5
average cost %6</source>
        <translation>%1  %2 %3
數量 %4，庫存 %5
平均成本 %6</translation>
    </message>
    <message>
        <source>average cost</source>
        <translation>平均成本</translation>
    </message>
    <message>
        <source>on hand</source>
        <translation>庫存量</translation>
    </message>
    <message>
        <source>purchases / assembly output</source>
        <translation>進貨 / 組合產出</translation>
    </message>
    <message>
        <source>date</source>
        <translation>帳日期</translation>
    </message>
    <message>
        <source>En&amp;large</source>
        <translation>放大(&amp;Z)</translation>
    </message>
    <message>
        <source>Shows the chart in a window of its own, which can be resized</source>
        <translation>在另一個可調整大小的視窗中顯示圖表</translation>
    </message>
    <message>
        <source>Average cost and on-hand quantity - %1</source>
        <translation>平均成本與庫存量 - %1</translation>
    </message>
</context>
<context>
    <name>avgcost::ProgressCaption</name>
    <message>
        <source>%1 / %2 products  estimating...  spent %3</source>
        <translation>%1 / %2 件商品  計算中...  已用 %3</translation>
    </message>
    <message>
        <source>%1 / %2 products  %3/s  left %4  spent %5</source>
        <translation>%1 / %2 件商品  %3/秒  剩餘 %4  已用 %5</translation>
    </message>
    <message>
        <source>%1 / %2 products  done in %3</source>
        <translation>%1 / %2 件商品  完成，耗時 %3</translation>
    </message>
    <message>
        <source>preparing: %1 %2  spent %3</source>
        <translation>準備中：%1 %2  已用 %3</translation>
    </message>
    <message>
        <source>%1 / %2 products  writing %3 to the database %4  spent %5</source>
        <translation>%1 / %2 件商品  寫入資料庫 %3 件 %4  已用 %5</translation>
    </message>
    <message>
        <source>%1 / %2 products  writing %3 to the database %4  left %5  spent %6</source>
        <translation>%1 / %2 件商品  寫入資料庫 %3 件 %4  剩餘 %5  已用 %6</translation>
    </message>
    <message>
        <source>finishing... %1  spent %2</source>
        <translation>收尾... %1  已用 %2</translation>
    </message>
    <message>
        <source>finishing... %1  left about %2  spent %3</source>
        <translation>收尾... %1  剩餘約 %2  已用 %3</translation>
    </message>
    <message>
        <source>stopping: cancelling %1 %2</source>
        <translation>停止中：取消 %1 %2</translation>
    </message>
    <message>
        <source>stopping: undoing the product in flight %1</source>
        <translation>停止中：復原處理中的商品 %1</translation>
    </message>
    <message>
        <source>stopping: writing the %1 products calculated before the stop %2</source>
        <translation>停止中：寫入停止前已計算的 %1 件商品 %2</translation>
    </message>
    <message>
        <source>stopping: writing the %1 products calculated before the stop %2  left about %3</source>
        <translation>停止中：寫入停止前已計算的 %1 件商品 %2  剩餘約 %3</translation>
    </message>
    <message>
        <source>stopping: finishing... %1</source>
        <translation>停止中：收尾... %1</translation>
    </message>
    <message>
        <source>stopping: finishing... %1  left about %2</source>
        <translation>停止中：收尾... %1  剩餘約 %2</translation>
    </message>
</context>
<context>
    <name>avgcost::TFormAvgCostReSet</name>
    <message>
        <source>The reset was not started: other programs are attached to the database.</source>
        <translation>未開始重置：有其他程式連線到資料庫。</translation>
    </message>
    <message>
        <source>The suite settings could not be read:
%1</source>
        <translation>無法讀取系統設定：
%1</translation>
    </message>
    <message>
        <source>The stock triggers that an interrupted reset left off could not be switched on again:
%1</source>
        <translation>前次重置未完成時停用的庫存觸發程序無法重新啟用：
%1</translation>
    </message>
    <message>
        <source>Switching the stock triggers on again failed: %1. The next start of either program, or the next run, switches them on again.</source>
        <translation>庫存觸發程序重新啟用失敗：%1。下次啟動本視窗或批次程式，或下次重置時，會再重新啟用。</translation>
    </message>
    <message>
        <source>No run: the suite settings %1 could not be read when the window opened (%2). Correct the file (it must hold the fields Cost_Tax, PRICE_DOT, ADD_PROD and REP_TITLE) and start the program again. Nothing was changed.</source>
        <translation>無法重置：開啟視窗時無法讀取系統設定 %1（%2）。請修正該檔案（須含 Cost_Tax、PRICE_DOT、ADD_PROD 及 REP_TITLE 欄位）後重新啟動程式。資料未做任何變更。</translation>
    </message>
    <message>
        <source>No run: the year of the specified date %1 is not complete. Enter its four digits, or clear the date. Nothing was changed.</source>
        <translation>無法重置：指定日期 %1 的年份不完整。請輸入四位數年份，或清除日期。資料未做任何變更。</translation>
    </message>
    <message>
        <source>The run was stopped before the first product.</source>
        <translation>重置作業已在第一項商品之前停止。</translation>
    </message>
    <message>
        <source>Products that failed: %1 (their errors are in Error_Log)</source>
        <translation>重置失敗的商品：%1 項（錯誤見 Error_Log）</translation>
    </message>
    <message>
        <source>cause: %1</source>
        <translation>原因：%1</translation>
    </message>
    <message>
        <source>A reset is running. Stop it and close the window once its closing steps are done?</source>
        <translation>重置作業正在執行。要停止它，並在收尾步驟完成後關閉視窗嗎？</translation>
    </message>
    <message>
        <source>preparing...</source>
        <translation>準備中...</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>The cost changes of the failed products only</source>
        <translation>成本變動頁只列出失敗的商品</translation>
    </message>
    <message>
        <source>Open the folder of the logs and kept reports</source>
        <translation>開啟記錄檔與保存報告的資料夾</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未連線</translation>
    </message>
    <message>
        <source>The reset has ended. Close the window?</source>
        <translation>重置作業已結束。要關閉視窗嗎？</translation>
    </message>
    <message>
        <source>Stops the run: the product in flight is undone, the products before it keep their new cost.</source>
        <translation>停止重置：處理中的商品還原，之前的商品保留新成本。</translation>
    </message>
    <message>
        <source>Stops the run: the products being written are undone, the products before them keep their new cost.</source>
        <translation>停止重置：寫入中的商品還原，之前的商品保留新成本。</translation>
    </message>
    <message>
        <source>The closing steps always run to their end; nothing is left to stop.</source>
        <translation>收尾步驟一定會執行完畢，已沒有可停止的工作。</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>停止(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>預覽(&amp;P)</translation>
    </message>
    <message>
        <source>Cost changes</source>
        <translation>成本變動</translation>
    </message>
    <message>
        <source>&amp;Failed products</source>
        <translation>失敗商品清單(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Logs folder</source>
        <translation>記錄資料夾(&amp;L)</translation>
    </message>
    <message>
        <source>preview: %1</source>
        <translation>預覽：%1</translation>
    </message>
    <message>
        <source>preparing</source>
        <translation>準備中</translation>
    </message>
    <message>
        <source>every product</source>
        <translation>全部商品</translation>
    </message>
    <message>
        <source>One product's id, exactly as stored: only that product is reset, and its ledger walk is drawn. Empty: the products the date and the condition select.</source>
        <translation>單一商品的編號（與資料庫中完全相同）：只重置該商品，並畫出它的帳列走勢。空白：依日期與條件選取商品。</translation>
    </message>
    <message>
        <source>Pro&amp;duct:</source>
        <translation>商品(&amp;D)：</translation>
    </message>
    <message>
        <source>Only the products bought or returned (or changed) since this day; Alt+T</source>
        <translation>只重置此日以後有進退貨（或異動）的商品；Alt+T</translation>
    </message>
    <message>
        <source>The cost changes were saved to %1</source>
        <translation>成本變動已存到 %1</translation>
    </message>
</context>
<context>
    <name>avgcost::OthersQuestion</name>
    <message>
        <source>Could not check whether other programs are attached to the database: the database user %1 may see only its own attachments.</source>
        <translation>無法確認是否有其他程式連線到資料庫：資料庫使用者 %1 可能只看得到自己的連線。</translation>
    </message>
    <message>
        <source>Other programs attached to the database: %1</source>
        <translation>連線到資料庫的其他程式：%1</translation>
    </message>
    <message>
        <source>While the reset runs the stock triggers are off: sales or receipts they record meanwhile do not update stock (the suite's stock recount mends it), and the run commits often so they do not wait for it.

Go on now, wait until they have detached, or cancel?</source>
        <translation>重置期間庫存觸發程序停用：這些程式在此期間記錄的銷售或進貨不會更新庫存（可用系統的庫存重算修正），重置也會經常提交，讓它們不必等待。

要現在繼續、等它們離線，還是取消？</translation>
    </message>
    <message>
        <source>&amp;Go on</source>
        <translation>繼續(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Wait</source>
        <translation>等待(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <source>The other programs have detached; the reset starts in a few seconds if none attaches again.</source>
        <translation>其他程式已離線；若沒有程式再連線，重置將在幾秒後開始。</translation>
    </message>
    <message>
        <source>Waiting for the other programs to detach: %1</source>
        <translation>等待其他程式離線：%1</translation>
    </message>
</context>
</TS>
