-- cost basis 0, general, from the opening balance
select cast('期初' as varchar(10)) as FLAG,cast('2000/01/01' as varchar(10)) as bill_date,cast('000000-000000 000' as varchar(20)) as keyintime,cast(before_qty as Double precision) as qty,before_qty*first_cost as amt from product 
 where prod_id = :PROD_ID 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*net_cost) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*net_cost*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 group by 1,bill_date,keyintime 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 0, general, from the stocktake
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(NOW_QTY) AS Double precision) AS QTY,CAST(SUM(NOW_QTY*AVG_COST) AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date = :STOCKTAKE_DATE 
 group by 1,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*net_cost) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*net_cost*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by 1,bill_date,keyintime 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 0, additional cost, from the opening balance
select cast('期初' as varchar(10)) as FLAG,cast('2000/01/01' as varchar(10)) as bill_date,cast('000000-000000 000' as varchar(20)) as keyintime,cast(before_qty as Double precision) as qty,before_qty*first_cost as amt from product 
 where prod_id = :PROD_ID 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(net_cost+add_cost)) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(net_cost+add_cost)*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 group by 1,bill_date,keyintime 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 0, additional cost, from the stocktake
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(NOW_QTY) AS Double precision) AS QTY,CAST(SUM(NOW_QTY*AVG_COST) AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date = :STOCKTAKE_DATE 
 group by 1,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(net_cost+add_cost)) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(net_cost+add_cost)*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,keyintime 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by 1,bill_date,keyintime 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 1, general, from the opening balance
select cast('期初' as varchar(10)) as FLAG,cast('2000/01/01' as varchar(10)) as bill_date,cast('000000-000000 000' as varchar(20)) as keyintime,cast(before_qty as Double precision) as qty,before_qty*first_cost as amt from product 
 where prod_id = :PROD_ID 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*std_cost) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*std_cost*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 group by 1,bill_date,3 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 1, general, from the stocktake
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(NOW_QTY) AS Double precision) AS QTY,CAST(SUM(NOW_QTY*AVG_COST) AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date = :STOCKTAKE_DATE 
 group by 1,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*std_cost) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*std_cost*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by 1,bill_date,3 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 1, additional cost, from the opening balance
select cast('期初' as varchar(10)) as FLAG,cast('2000/01/01' as varchar(10)) as bill_date,cast('000000-000000 000' as varchar(20)) as keyintime,cast(before_qty as Double precision) as qty,before_qty*first_cost as amt from product 
 where prod_id = :PROD_ID 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(std_cost+add_cost)) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(std_cost+add_cost)*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 group by 1,bill_date,3 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
-- cost basis 1, additional cost, from the stocktake
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(NOW_QTY) AS Double precision) AS QTY,CAST(SUM(NOW_QTY*AVG_COST) AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date = :STOCKTAKE_DATE 
 group by 1,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(std_cost+add_cost)) AS AMT from instorage_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(std_cost+add_cost)*-1) AS AMT from instoragebk_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by 1,bill_date,3 
 UNION ALL 
SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
GROUP BY 1,SAL_DATE,3
 UNION ALL 
select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub 
 where prod_id = :PROD_ID 
 and SAL_DATE > :STOCKTAKE_DATE 
 group by FLAG,SAL_date,3 
 UNION ALL 
select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET 
 where D_PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 UNION ALL 
select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB 
 where prod_id = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
 group by FLAG,bill_date,3 
 UNION ALL 
SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB 
 where PROD_ID = :PROD_ID 
 and Bill_date > :STOCKTAKE_DATE 
GROUP BY FLAG,BILL_DATE,3 
 order by 2,3,1
